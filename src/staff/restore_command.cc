// tx-store restore: a complete backup (its manifest checked in full) back in place of the
// pharmacy's data, after a backup of the current data. The name is confined to the backup folders
// before anything is opened.
#include <cstdio>
#include <filesystem>
#include <memory>

#include "database/run_lock.h"
#include "database/server_connection.h"
#include "db/engines.h"
#include "staff/store_common.h"
#include "staff/terminal_progress.h"
#include "toolkit/backup.h"
#include "toolkit/backup_manifest.h"
#include "toolkit/embedded_restore.h"
#include "update/run_backup.h"

namespace staff {

namespace {

// The complete backup `name` of kind `kind` in the folders tx-store lists; null without one.
const toolkit::BackupEntry* Find(const std::vector<NamedBackup>& backups, const std::string& name,
                                 toolkit::BackupEntry::Kind kind) {
  for (const NamedBackup& backup : backups) {
    if (backup.entry.name == name && backup.entry.kind == kind) return &backup.entry;
  }
  return nullptr;
}

// A server's tables from a local file (an update's backup, or the copy a restore set aside) back
// on the server: the current rows of those tables are copied aside first, the same way, into the
// backup folder, where tx-store list shows them.
int RestoreServerTables(Pharmacy& pharmacy, const BackupOptions& options, const std::string& name,
                        bool assume_yes) {
  const std::vector<NamedBackup> backups = CompleteBackups(pharmacy, options);
  const toolkit::BackupEntry* found =
      Find(backups, name, toolkit::BackupEntry::Kind::kServerTables);
  if (found == nullptr) return Refused("no complete backup of the server's tables named " + name);
  std::string program;
  if (SuiteProgramRuns(&program)) {
    return Refused(program + " is running; close the pharmacy programs first");
  }
  toolkit::BackupManifest manifest;
  db::Status status = toolkit::ReadManifest(found->host_path + toolkit::kManifestSuffix, &manifest);
  if (status.ok()) {
    status = toolkit::CheckManifest(std::filesystem::path(found->host_path).parent_path().string(),
                                    manifest, toolkit::CheckDepth::kFull);
  }
  if (!status.ok()) return Failed("checking the backup " + name, status);
  const database::ServerConnectionValues values =
      database::ServerValuesFromSettings(pharmacy.settings);
  std::unique_ptr<db::Database> server;
  status = OpenServer(values, &server);
  if (!status.ok()) return Failed("connecting to the server", status);
  database::RunLockAttempt lock = database::LockServerData(*server);
  if (lock.state == database::RunLockAttempt::State::kBusy) {
    return Refused("the drug price update is running on this pharmacy; wait until it ends");
  }
  if (lock.state != database::RunLockAttempt::State::kHeld) {
    return Refused("the pharmacy's data cannot be locked: " + lock.failure);
  }
  if (!assume_yes && !Confirm("Replace the server's price and product tables with " + name + "?")) {
    return Refused("not restored");
  }
  std::string aside = BackupFolder(pharmacy, options);
  if (aside.empty()) aside = RunBackupFolder(pharmacy);
  std::string safety;
  status = update::MakeRunBackup(*server, update::RunBackupPlan{aside, {}}, Now(), &safety);
  if (!status.ok()) return Failed("backing up the current tables first", status);
  std::printf("the current tables were copied aside first: %s\n", safety.c_str());
  status = update::RestoreServerRunBackup(found->host_path, *server);
  if (!status.ok()) return Failed("restoring " + name, status);
  std::printf("restored %s\n", name.c_str());
  return kExitOk;
}

}  // namespace

int RestoreCommand(Pharmacy& pharmacy, const BackupOptions& options, const std::string& name,
                   bool assume_yes) {
  if (!toolkit::IsBackupName(name)) {
    return Refused("'" + name + "' is not a backup's name (YYYYMMDDHHMMSS, see tx-store list)");
  }
  if (!pharmacy.embedded()) return RestoreServerTables(pharmacy, options, name, assume_yes);
  const std::vector<NamedBackup> backups = CompleteBackups(pharmacy, options);
  const toolkit::BackupEntry* found = Find(backups, name, toolkit::BackupEntry::Kind::kEmbedded);
  if (found == nullptr) return Refused("no complete backup of the embedded store named " + name);
  std::string why;
  const std::unique_ptr<database::RunLock> lock = ExclusiveUse(pharmacy, &why);
  if (!lock) return Refused(why);
  if (!assume_yes && !Confirm("Replace the pharmacy's data with the backup " + name + "?")) {
    return Refused("not restored");
  }
  TerminalProgress progress;
  std::string safety;
  toolkit::BackupRequest request{BackupFolder(pharmacy, options), "", Now()};
  db::Status status = toolkit::DBGoBackUp(pharmacy.files(), request, progress, &safety);
  if (!status.ok()) return Failed("backing up the current data first", status);
  std::printf("the current data was backed up first: %s\n", safety.c_str());
  progress.Stage("restore " + name, 0);
  status = toolkit::RestoreEmbedded(found->host_path, pharmacy.files(), [](toolkit::RestoreStep) {
    return !TerminalProgress::stop_requested();
  });
  if (!status.ok()) return Failed("restoring " + name, status);
  std::printf("restored %s\n", name.c_str());
  return kExitOk;
}

}  // namespace staff
