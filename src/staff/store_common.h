#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "database/run_lock.h"
#include "database/server_connection.h"
#include "db/database.h"
#include "db/status.h"
#include "staff/pharmacy_settings.h"
#include "staff/store_commands.h"
#include "toolkit/backup.h"

namespace staff {

// The pieces tx-store's commands share: their messages and statuses, the folders, the clock and
// the exclusive use of the pharmacy's data.

// "tx-store: <what>: <cause>" and kExitFailed; a stop asked for by Ctrl-C gives kExitStopped.
int Failed(const std::string& what, const db::Status& status);
// "tx-store: <why>" and kExitRefused.
int Refused(const std::string& why);

std::string BackupFolder(const Pharmacy& pharmacy, const BackupOptions& options);
std::string RunBackupFolder(const Pharmacy& pharmacy);
std::tm Now();

// Keeps the update and the suite's programs off the embedded data while held. Empty (with the
// reason in `why`) when one of them runs.
std::unique_ptr<database::RunLock> ExclusiveUse(const Pharmacy& pharmacy, std::string* why);
// True when one of the suite's programs that write the data runs; its name in `which`.
bool SuiteProgramRuns(std::string* which);

// A complete backup as tx-store lists it, with its kind in words.
struct NamedBackup {
  toolkit::BackupEntry entry;
  std::string kind;
};
// The complete backups tx-store lists and restores: those of the backup folder (`options`, else
// the settings'), and without --from then the update's own, each oldest first. Unfinished
// backups that no running backup writes are removed on the way.
std::vector<NamedBackup> CompleteBackups(const Pharmacy& pharmacy, const BackupOptions& options);

// Whether the ODBC driver `driver` (empty: FreeTDS) is one odbcinst knows by name; a path or a
// library file name never is.
bool KnownDriver(const std::string& driver);
// Opens the server of `values` when its driver is a known one; else fails naming the driver.
db::Status OpenServer(const database::ServerConnectionValues& values,
                      std::unique_ptr<db::Database>* server);

// Asks on the terminal; true for "y" or "yes".
bool Confirm(const std::string& question);

}  // namespace staff
