#include "startup/dry_run_copy.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace startup {

namespace fs = std::filesystem;

namespace {

constexpr char kDataFolder[] = "data";
constexpr char kUpdateFolder[] = "update";

std::string FileNameOf(const std::string& windows_path) {
  const size_t slash = windows_path.rfind('\\');
  return slash == std::string::npos ? windows_path : windows_path.substr(slash + 1);
}

// Copies `from` to `to` when `from` exists; false with the cause when the copy fails.
bool CopyIfPresent(const std::string& from, const std::string& to, std::string* error) {
  std::error_code ec;
  if (from.empty() || !fs::is_regular_file(from, ec)) return true;
  fs::copy_file(from, to, ec);
  if (ec) *error = from + ": " + ec.message();
  return !ec;
}

}  // namespace

bool DryRunCopy::Make(const config::Paths& real, bool embedded, const platform::DriveMap& drives,
                      config::Settings* settings, std::string* error) {
  std::string pattern = (fs::temp_directory_path() / "약품자료갱신-모의-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    *error = pattern + ": " + std::strerror(errno);
    return false;
  }
  folder_ = pattern;
  std::error_code ec;
  fs::create_directory(fs::path(folder_) / kDataFolder, ec);
  if (!ec) fs::create_directory(fs::path(folder_) / kUpdateFolder, ec);
  if (ec) {
    *error = folder_ + ": " + ec.message();
    return false;
  }
  if (embedded && !CopyStoreFiles(real, drives, error)) return false;
  if (!CopyUpdateFiles(real, drives, error)) return false;
  const std::string data = drives.ToWindows((fs::path(folder_) / kDataFolder).string());
  if (embedded) settings->MAIN_DATABASE = data + "\\" + FileNameOf(real.main_database);
  settings->EDI_DATABASE = drives.ToWindows((fs::path(folder_) / kUpdateFolder).string()) + "\\";
  return true;
}

// The store's two files with their write-ahead log or hot journal, as they lie: the copies open
// in the state the files are in. No connection is made to the real files (a read-only one would
// leave its -wal and -shm files behind); the suite's programs are stopped and the run lock keeps
// other updates off, so nothing writes to them meanwhile.
bool DryRunCopy::CopyStoreFiles(const config::Paths& real, const platform::DriveMap& drives,
                                std::string* error) {
  const fs::path data = fs::path(folder_) / kDataFolder;
  for (const std::string* path : {&real.main_database, &real.refer_database}) {
    const std::string host = drives.ToHost(*path);
    if (host.empty()) continue;
    const std::string target = (data / FileNameOf(*path)).string();
    for (const char* suffix : {"", "-wal", "-journal"}) {
      if (!CopyIfPresent(host + suffix, target + suffix, error)) return false;
    }
  }
  // The note, with the products before its notice's first write kept beside it.
  for (const char* suffix : {"", ".before"}) {
    if (!CopyIfPresent(drives.ToHost(real.pending_note_embedded) + suffix,
                       (data / FileNameOf(real.pending_note_embedded)).string() + suffix, error)) {
      return false;
    }
  }
  return true;
}

// The delivered file (the program folder's new one, else the update-file folder's staged one),
// the claims dBASE file the synchronisation writes, and a server run's note.
bool DryRunCopy::CopyUpdateFiles(const config::Paths& real, const platform::DriveMap& drives,
                                 std::string* error) {
  const fs::path update = fs::path(folder_) / kUpdateFolder;
  const std::string fresh = drives.ToHost(real.program_folder + "\\" + config::kDeliveredFileName);
  const std::string staged = drives.ToHost(real.delivered_file);
  std::error_code ec;
  const std::string target = (update / config::kDeliveredFileName).string();
  if (!fresh.empty() && fs::is_regular_file(fresh, ec)) {
    delivered_ = Delivered::kFromProgram;
    if (!CopyIfPresent(fresh, target, error)) return false;
  } else if (!staged.empty() && fs::is_regular_file(staged, ec)) {
    delivered_ = Delivered::kFromUpdates;
    if (!CopyIfPresent(staged, target, error)) return false;
  }
  return CopyIfPresent(drives.ToHost(real.claims_dbf),
                       (update / FileNameOf(real.claims_dbf)).string(), error) &&
         CopyIfPresent(drives.ToHost(real.pending_note_server),
                       (update / FileNameOf(real.pending_note_server)).string(), error);
}

config::Paths DryRunPaths(const config::Paths& real, config::Settings& copy_settings) {
  config::Paths paths = config::Paths::From(copy_settings, real.program_folder);
  paths.change_report_folder = real.change_report_folder;
  paths.backup_folder = real.backup_folder;
  paths.run_backup_folder = real.run_backup_folder;
  return paths;
}

}  // namespace startup
