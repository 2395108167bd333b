#include "update/run_backup.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "db/engines.h"
#include "toolkit/data_copy.h"
#include "toolkit/progress.h"
#include "toolkit/table_copy.h"

namespace update {

namespace fs = std::filesystem;

namespace {

constexpr char kSource[] = "약가갱신:백업";

bool IsStampName(const std::string& name) {
  const std::string digits = name.substr(0, name.find('-'));
  return digits.size() == 14 && digits.find_first_not_of("0123456789") == std::string::npos;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A file name of the moment that no run backup (complete or not) uses yet.
std::string FreeServerName(const std::string& folder, const std::tm& now) {
  const std::string stamp = toolkit::BackupStamp(now);
  std::error_code ignored;
  for (int n = 1;; ++n) {
    const std::string name =
        (n == 1 ? stamp : stamp + "-" + std::to_string(n)) + kServerBackupSuffix;
    const fs::path path = fs::path(folder) / name;
    if (!fs::exists(path, ignored) && !fs::exists(path.string() + toolkit::kPartialSuffix, ignored))
      return name;
  }
}

db::Status CopyServerTables(db::Database& server, const std::string& target_path) {
  std::unique_ptr<db::Database> file;
  db::Status s = db::OpenSqlite(target_path, /*create=*/true, &file);
  toolkit::NoProgress quiet;
  for (const std::string& table : ServerBackupTables()) {
    if (s.ok()) s = toolkit::CreateTableLike(server, table, *file, table);
    if (s.ok())
      s = toolkit::CopyRows(server, *file, toolkit::CopySpec{table, table, {}, "", {}}, quiet);
  }
  return s;
}

// The server's affected tables into a local file, written under a ".partial" name and renamed
// when complete.
db::Status BackUpServer(db::Database& server, const std::string& folder, const std::tm& now,
                        std::string* made) {
  const fs::path target = fs::path(folder) / FreeServerName(folder, now);
  const std::string partial = target.string() + toolkit::kPartialSuffix;
  db::Status s = CopyServerTables(server, partial);
  std::error_code error;
  if (s.ok()) {
    fs::rename(partial, target, error);
    if (error)
      s = db::Status::Error(error.value(), target.string() + ": " + error.message(), kSource);
  }
  if (!s.ok()) {
    fs::remove(partial, error);
    return s;
  }
  *made = target.string();
  return s;
}

}  // namespace

const std::vector<std::string>& ServerBackupTables() {
  static const std::vector<std::string> tables = {"DBF심평원약", "상품", "사용약품", "갱신정보"};
  return tables;
}

db::Status MakeRunBackup(db::Database& store_db, const RunBackupPlan& plan, const std::tm& now,
                         std::string* made) {
  toolkit::NoProgress progress;
  if (!plan.files.main.empty()) {
    return toolkit::DBGoBackUp(plan.files, toolkit::BackupRequest{plan.host_folder, "", now},
                               progress, made);
  }
  std::error_code error;
  fs::create_directories(plan.host_folder, error);
  if (error)
    return db::Status::Error(error.value(), plan.host_folder + ": " + error.message(), kSource);
  return BackUpServer(store_db, plan.host_folder, now, made);
}

db::Status RestoreServerRunBackup(const std::string& file_host_path, db::Database& server) {
  std::unique_ptr<db::Database> file;
  db::Status s = db::OpenSqlite(file_host_path, /*create=*/false, &file);
  if (s.ok()) s = server.Begin();
  if (!s.ok()) return s;
  toolkit::NoProgress quiet;
  for (const std::string& table : ServerBackupTables()) {
    if (s.ok()) s = server.Execute("DELETE FROM " + server.dialect().Quote(table));
    if (s.ok())
      s = toolkit::CopyRows(*file, server, toolkit::CopySpec{table, table, {}, "", {}}, quiet);
  }
  if (s.ok()) return server.Commit();
  server.Rollback();
  return s;
}

std::vector<std::string> ListRunBackups(const std::string& host_folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(host_folder, error)) {
    const std::string name = entry.path().filename().string();
    const bool folder = entry.is_directory(error) && IsStampName(name) &&
                        fs::exists(entry.path() / toolkit::kMainFile, error) &&
                        fs::exists(entry.path() / toolkit::kReferFile, error);
    const bool server_file = EndsWith(name, kServerBackupSuffix) && IsStampName(name);
    if (folder || server_file) names.push_back(name);
  }
  // "<stamp>" before "<stamp>-2" before "<stamp>-10", whatever follows the number.
  auto key = [](const std::string& name) {
    const std::string stamp = name.substr(0, 14);
    int sequence = 1;
    if (name.size() > 15 && name[14] == '-') sequence = std::atoi(name.c_str() + 15);
    return std::make_pair(stamp, sequence);
  };
  std::sort(names.begin(), names.end(),
            [&key](const std::string& a, const std::string& b) { return key(a) < key(b); });
  return names;
}

void RemoveOldRunBackups(const std::string& host_folder, int keep) {
  std::vector<std::string> names = ListRunBackups(host_folder);
  std::error_code ignored;
  for (size_t i = 0; i + keep < names.size(); ++i) {
    fs::remove_all(fs::path(host_folder) / names[i], ignored);
  }
}

}  // namespace update
