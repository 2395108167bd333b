#pragma once

#include <string>

#include "database/server_connection.h"
#include "staff/pharmacy_settings.h"

namespace staff {

// Exit statuses of tx-store.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitRefused = 2;    // refused (programs running, no such backup, declined)
inline constexpr int kExitStopped = 130;  // stopped by Ctrl-C

// Where a backup goes or is looked for: the settings' BACKUP_DATABASE unless `folder` is given.
struct BackupOptions {
  std::string folder;  // host path
};

// The server a pharmacy moves to; empty values come from the settings' [ODBC] section. The
// password is never an option: it comes from TX_STORE_PASSWORD, else the settings' PSW, else the
// terminal.
struct ServerOptions {
  std::string driver, server, database, user;
};

// The server's connection values: the settings' [ODBC] section with `options` over it; the
// password from TX_STORE_PASSWORD, else the settings' PSW, else asked on the terminal.
database::ServerConnectionValues ServerValuesFor(Pharmacy& pharmacy, const ServerOptions& options);

int BackupCommand(Pharmacy& pharmacy, const BackupOptions& options);
int ListCommand(Pharmacy& pharmacy, const BackupOptions& options);
// Restores the embedded backup `name` (the staff's, or one an update took before it wrote) over the
// pharmacy's files, after a backup of the current files; on a server, puts back the tables of the
// update's backup `name`, after copying the current ones aside. Refused while the suite's programs
// or the update run. `assume_yes` skips the question.
int RestoreCommand(Pharmacy& pharmacy, const BackupOptions& options, const std::string& name,
                   bool assume_yes);
// Creates an empty embedded pharmacy (datMain.mdb and datRefer.mdb from the schema the program
// carries) in the data folder the settings name; refused when either file exists or the settings
// name a server. `settings_created` tells that the settings file was just made with defaults.
int InitCommand(Pharmacy& pharmacy, bool settings_created);
// Moves the embedded pharmacy onto a server, then tells which settings to change.
int MoveToServerCommand(Pharmacy& pharmacy, const ServerOptions& options);

}  // namespace staff
