/*
 * Writes backups under a timestamp name that nothing in the target folder already uses. Each file
 * or folder is written first under a partial name, guarded by a lock file, then synced and renamed
 * into place. A manifest is written last. `WriteFileBackup` does this for a single file whose
 * bytes come from a caller's writer callback. The embedded `DBGoBackUp` snapshots the two SQLite
 * files into a partial folder. The server `DBGoBackUp` either has the server run its own backup
 * statement or runs a dump program through `WriteFileBackup`.
 */
#include "toolkit/backup.h"

#include <cstdio>
#include <filesystem>

#include "db/sqlite_backup.h"
#include "platform/file_lock.h"
#include "toolkit/backup_manifest.h"
#include "toolkit/program_runner.h"

namespace toolkit {

namespace fs = std::filesystem;

namespace {

constexpr char kSource[] = "Kvo_Ado:DBGoBackUp";
constexpr char kServerBackupExtension[] = ".bak";

// Keeps the error code's value as the status number and puts the path before the system's message.
db::Status FileError(const std::error_code& error, const std::string& path) {
  return db::Status::Error(error.value(), path + ": " + error.message(), kSource);
}

// An existing folder is not an error for `create_directories`; only a real failure gives a failing
// status.
db::Status MakeFolder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  return error ? FileError(error, folder) : db::Status::Ok();
}

// The lock a backup holds while it writes `partial`, so that a cleanup never removes it; the lock
// file goes when the backup ends.
class WritingLock {
 public:
  explicit WritingLock(const std::string& partial) : lock_(partial + kLockSuffix) {}
  // Removes the lock file only when this object took the lock, so another backup's lock stays in
  // place.
  ~WritingLock() {
    std::error_code ignored;
    if (lock_.held()) fs::remove(lock_.path(), ignored);
  }
  db::Status status() const {
    if (lock_.held()) return db::Status::Ok();
    return db::Status::Error(-1, lock_.path() + ": the backup's lock cannot be taken", kSource);
  }

 private:
  platform::FileLock lock_;
};

// The two files of an embedded backup folder and its manifest, written last.
db::Status WriteEmbeddedManifest(const fs::path& folder) {
  BackupManifest manifest;
  // Both files are described as SQLite and synced before the manifest is written. A failure stops
  // at once, and no manifest is written.
  for (const char* name : {kMainFile, kReferFile}) {
    ManifestFile file;
    db::Status s = DescribeFile(folder.string(), name, /*sqlite=*/true, &file);
    if (!s.ok()) return s;
    if (SyncPath((folder / name).string()) != 0) {
      return db::Status::Error(-1, (folder / name).string() + ": cannot be synced", kSource);
    }
    manifest.files.push_back(file);
  }
  return WriteManifest((folder / kManifestName).string(), manifest);
}

}  // namespace

std::string BackupStamp(const std::tm& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  return text;
}

// Tries the bare stamp first, then stamp-2, stamp-3 and so on, because n starts at 1 and 1 takes
// no suffix. A name is free only when neither the final file, its partial, the partial's lock nor
// its manifest exists. The loop has no bound and ends at the first free name.
std::string FreeBackupName(const std::string& folder, const std::tm& now,
                           const std::string& extension) {
  const std::string stamp = BackupStamp(now);
  std::error_code ignored;
  for (int n = 1;; ++n) {
    const std::string name = n == 1 ? stamp : stamp + "-" + std::to_string(n);
    const std::string base = (fs::path(folder) / (name + extension)).string();
    if (!fs::exists(base, ignored) && !fs::exists(base + kPartialSuffix, ignored) &&
        !fs::exists(base + kPartialSuffix + kLockSuffix, ignored) &&
        !fs::exists(base + kManifestSuffix, ignored)) {
      return name;
    }
  }
}

namespace {

db::Status FinishFileBackup(const std::string& partial, const std::string& target, bool sqlite) {
  // Syncing before the rename means the name `target` only ever appears on data already flushed.
  if (SyncPath(partial) != 0) {
    return db::Status::Error(-1, partial + ": cannot be synced", kSource);
  }
  std::error_code error;
  fs::rename(partial, target, error);
  if (error) return FileError(error, target);
  BackupManifest manifest;
  manifest.files.emplace_back();
  const fs::path path(target);
  db::Status s = DescribeFile(path.parent_path().string(), path.filename().string(), sqlite,
                              &manifest.files.back());
  if (s.ok()) s = WriteManifest(target + kManifestSuffix, manifest);
  // When the manifest cannot be made, the renamed target is removed as well, so no finished file
  // is left standing without a manifest.
  if (!s.ok()) fs::remove(target, error);
  return s;
}

}  // namespace

db::Status WriteFileBackup(const std::string& folder, const std::tm& now,
                           const std::string& extension, bool sqlite,
                           const std::function<db::Status(const std::string& partial)>& write,
                           std::string* made) {
  db::Status status = MakeFolder(folder);
  if (!status.ok()) return status;
  // Leftovers are cleared before a name is chosen, since `FreeBackupName` also counts partial and
  // lock files as taken.
  RemoveUnfinishedBackups(folder);
  const std::string name = FreeBackupName(folder, now, extension);
  const std::string target = (fs::path(folder) / (name + extension)).string();
  const std::string partial = target + kPartialSuffix;
  // The lock lives until this function returns, which covers the write, the rename and the
  // manifest.
  const WritingLock writing(partial);
  if (!writing.status().ok()) return writing.status();
  status = write(partial);
  if (status.ok()) status = FinishFileBackup(partial, target, sqlite);
  if (!status.ok()) {
    std::error_code error;
    // After a successful rename the partial no longer exists, so this removal only matters for
    // failures before that point.
    fs::remove(partial, error);
    return status;
  }
  SyncPath(folder);
  if (made != nullptr) *made = target;
  return db::Status::Ok();
}

db::Status DBGoBackUp(const EmbeddedFiles& files, const BackupRequest& request, Progress& progress,
                      std::string* made) {
  db::Status status = MakeFolder(request.host_folder);
  if (!status.ok()) return status;
  RemoveUnfinishedBackups(request.host_folder);
  const std::string name = FreeBackupName(request.host_folder, request.now, "");
  const fs::path final_folder = fs::path(request.host_folder) / name;
  const fs::path partial = final_folder.string() + kPartialSuffix;
  const WritingLock writing(partial.string());
  if (!writing.status().ok()) return writing.status();
  std::error_code error;
  fs::create_directory(partial, error);
  if (error) return FileError(error, partial.string());
  // The stage is reset with the snapshot's total on each callback, and `Advance`'s result is
  // handed back to the snapshot.
  progress.Stage("backup", 0);
  status = db::SnapshotSqliteFiles(
      {files.main, files.refer}, {(partial / kMainFile).string(), (partial / kReferFile).string()},
      [&](int64_t done, int64_t total) {
        progress.Stage("backup", total);
        return progress.Advance(done);
      });
  if (status.ok()) status = WriteEmbeddedManifest(partial);
  if (status.ok()) {
    // The folder gets its final name only after both files and the manifest are inside it.
    fs::rename(partial, final_folder, error);
    if (error) status = FileError(error, final_folder.string());
  }
  if (!status.ok()) {
    fs::remove_all(partial, error);
    return status;
  }
  SyncPath(request.host_folder);
  if (made != nullptr) *made = final_folder.string();
  return db::Status::Ok();
}

db::Status DBGoBackUp(db::Database& server, const db::DumpLogin& login,
                      const BackupRequest& request, Progress& progress, std::string* made) {
  const db::Dialect& dialect = server.dialect();
  progress.Stage("backup", 0);
  // The free name is checked in `host_folder`, but the server writes under `server_folder`. The
  // two must name the same folder for that check to hold. This path writes no partial, lock or
  // manifest.
  if (dialect.has_backup_statement()) {
    const std::string name =
        FreeBackupName(request.host_folder, request.now, kServerBackupExtension);
    const std::string target = request.server_folder + "\\" + name + kServerBackupExtension;
    db::Status status = server.Execute(dialect.BackupStatement(login.database), {target});
    if (status.ok() && made != nullptr) *made = target;
    return status;
  }
  if (!dialect.has_dump_program()) {
    return db::Status::Error(-1, "a " + dialect.name() + " server has no backup here", kSource);
  }
  std::vector<std::string> environment;
  // `environment` is cleared on each call so it holds only this dump command's variables. Progress
  // is reported as the partial file's current size, or 0 while that size cannot be read.
  auto dump = [&](const std::string& partial) {
    environment.clear();
    const std::vector<std::string> command = dialect.DumpCommand(login, partial, &environment);
    return RunProgram(command, environment, [&]() {
      std::error_code ignored;
      const auto size = fs::file_size(partial, ignored);
      return progress.Advance(ignored ? 0 : static_cast<int64_t>(size));
    });
  };
  return WriteFileBackup(request.host_folder, request.now, kDumpExtension, /*sqlite=*/false, dump,
                         made);
}

}  // namespace toolkit
