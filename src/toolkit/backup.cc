#include "toolkit/backup.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "db/sqlite_backup.h"
#include "toolkit/program_runner.h"

namespace toolkit {

namespace fs = std::filesystem;

namespace {

constexpr char kSource[] = "Kvo_Ado:DBGoBackUp";
constexpr char kDumpExtension[] = ".dump";
constexpr char kServerBackupExtension[] = ".bak";

db::Status FileError(const std::error_code& error, const std::string& path) {
  return db::Status::Error(error.value(), path + ": " + error.message(), kSource);
}

// A name of the moment no backup (complete or not) uses yet.
std::string FreeName(const std::string& folder, const std::tm& now, const std::string& extension) {
  const std::string stamp = BackupStamp(now);
  std::error_code ignored;
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? stamp : stamp + "-" + std::to_string(n);
    const fs::path base = fs::path(folder) / (name + extension);
    if (!fs::exists(base, ignored) && !fs::exists(base.string() + kPartialSuffix, ignored)) {
      return name;
    }
  }
}

db::Status MakeFolder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return error ? FileError(error, folder) : db::Status::Ok();
}

bool IsStamp(const std::string& name) {
  const std::string digits = name.substr(0, name.find('-'));
  return digits.size() == 14 && digits.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string BackupStamp(const std::tm& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  return text;
}

db::Status DBGoBackUp(const EmbeddedFiles& files, const BackupRequest& request, Progress& progress,
                      std::string* made) {
  db::Status status = MakeFolder(request.host_folder);
  if (!status.ok()) return status;
  const std::string name = FreeName(request.host_folder, request.now, "");
  const fs::path final_folder = fs::path(request.host_folder) / name;
  const fs::path partial = final_folder.string() + kPartialSuffix;
  std::error_code error;
  fs::create_directory(partial, error);
  if (error) return FileError(error, partial.string());
  progress.Stage("backup", 0);
  status = db::SnapshotSqliteFiles(
      {files.main, files.refer}, {(partial / kMainFile).string(), (partial / kReferFile).string()},
      [&](int64_t done, int64_t total) {
        progress.Stage("backup", total);
        return progress.Advance(done);
      });
  if (status.ok()) {
    fs::rename(partial, final_folder, error);
    if (error) status = FileError(error, final_folder.string());
  }
  if (!status.ok()) {
    fs::remove_all(partial, error);
    return status;
  }
  if (made != nullptr) *made = final_folder.string();
  return db::Status::Ok();
}

db::Status DBGoBackUp(db::Database& server, const db::DumpLogin& login,
                      const BackupRequest& request, Progress& progress, std::string* made) {
  const db::Dialect& dialect = server.dialect();
  const std::string statement = dialect.BackupStatement(login.database);
  progress.Stage("backup", 0);
  if (!statement.empty()) {
    const std::string name = FreeName(request.host_folder, request.now, kServerBackupExtension);
    const std::string target = request.server_folder + "\\" + name + kServerBackupExtension;
    db::Status status = server.Execute(statement, {target});
    if (status.ok() && made != nullptr) *made = target;
    return status;
  }
  db::Status status = MakeFolder(request.host_folder);
  if (!status.ok()) return status;
  const std::string name = FreeName(request.host_folder, request.now, kDumpExtension);
  const std::string target = (fs::path(request.host_folder) / (name + kDumpExtension)).string();
  const std::string partial = target + kPartialSuffix;
  std::vector<std::string> environment;
  const std::vector<std::string> command = dialect.DumpCommand(login, partial, &environment);
  if (command.empty()) {
    return db::Status::Error(-1, "a " + dialect.name() + " server has no backup here", kSource);
  }
  status = RunProgram(command, environment, [&]() {
    std::error_code ignored;
    const auto size = fs::file_size(partial, ignored);
    return progress.Advance(ignored ? 0 : static_cast<int64_t>(size));
  });
  std::error_code error;
  if (status.ok()) {
    fs::rename(partial, target, error);
    if (error) status = FileError(error, target);
  }
  if (!status.ok()) {
    fs::remove(partial, error);
    return status;
  }
  if (made != nullptr) *made = target;
  return db::Status::Ok();
}

std::vector<BackupEntry> ListBackups(const std::string& host_folder) {
  std::vector<BackupEntry> out;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(host_folder, error)) {
    const fs::path path = entry.path();
    std::string name = path.filename().string();
    BackupEntry backup;
    backup.host_path = path.string();
    if (entry.is_directory(error) && IsStamp(name)) {
      if (!fs::exists(path / kMainFile, error) || !fs::exists(path / kReferFile, error)) continue;
      backup.embedded = true;
    } else if (path.extension() == kDumpExtension && IsStamp(path.stem().string())) {
      name = path.stem().string();
    } else {
      continue;
    }
    backup.name = name;
    out.push_back(backup);
  }
  std::sort(out.begin(), out.end(),
            [](const BackupEntry& a, const BackupEntry& b) { return a.name < b.name; });
  return out;
}

}  // namespace toolkit
