/*
 * Carries out tx-store's backup, list, init and move-to-server commands, each returning one of the
 * header's exit statuses and reporting through Refused and Failed. Whether the settings name the
 * embedded store or a server decides the path: backup copies the files or dumps the server, init
 * only creates new embedded files, and move-to-server needs the embedded store, exclusive use of
 * it and a server connection before it copies. After a move it prints the settings each counter
 * must change. Server values come from ServerValuesFor, which lays the options over the settings
 * and may ask for the password.
 */
#include "staff/store_commands.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "database/pharmacy_schema.h"
#include "database/run_lock.h"
#include "database/server_connection.h"
#include "platform/files.h"
#include "staff/store_common.h"
#include "staff/terminal_progress.h"
#include "toolkit/backup.h"
#include "toolkit/migration.h"

namespace staff {

namespace {

// The environment variable comes first; when stdin is not a terminal (a pipe, a script), it
// returns an empty password without reading.
std::string ReadPassword() {
  if (const char* given = std::getenv("TX_STORE_PASSWORD")) return given;
  if (!isatty(STDIN_FILENO)) return "";
  std::fprintf(stderr, "server password: ");
  termios old_mode{};
  tcgetattr(STDIN_FILENO, &old_mode);
  termios quiet = old_mode;
  // Clears only the echo flag so the typed password is not shown; the saved mode is restored right
  // after the line is read.
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  std::string password;
  std::getline(std::cin, password);
  tcsetattr(STDIN_FILENO, TCSANOW, &old_mode);
  // The user's Enter was not echoed, so a newline is printed to end the prompt line.
  std::fputc('\n', stderr);
  return password;
}

void PrintSettingsToChange(const database::ServerConnectionValues& values) {
  std::printf(
      "\nThe pharmacy's data is on the server now. To use it, change the suite's settings file "
      "C:\\Tarnexa\\TX6SYS.INI on every counter:\n"
      "  [설정]  디비구분=1\n"
      "  [ODBC]  DB_DRIVER=%s\n"
      "          Server_Name=%s\n"
      "          DATABASE=%s\n"
      "          Uid=%s\n"
      "          PSW=(the server password)\n"
      "The embedded files are left as they were; keep them as a backup.\n",
      values.driver.c_str(), values.server_name.c_str(), values.database.c_str(),
      values.user.c_str());
}

}  // namespace

database::ServerConnectionValues ServerValuesFor(Pharmacy& pharmacy, const ServerOptions& options) {
  database::ServerConnectionValues values = database::ServerValuesFromSettings(pharmacy.settings);
  if (!options.driver.empty()) values.driver = options.driver;
  if (!options.server.empty()) values.server_name = options.server;
  if (!options.database.empty()) values.database = options.database;
  if (!options.user.empty()) values.user = options.user;
  // When TX_STORE_PASSWORD is set, ReadPassword returns it, so it overrides a stored PSW; with no
  // variable and no PSW, the terminal is asked; with a PSW and no variable, the PSW is kept.
  if (std::getenv("TX_STORE_PASSWORD") != nullptr || values.password.empty()) {
    values.password = ReadPassword();
  }
  return values;
}

int BackupCommand(Pharmacy& pharmacy, const BackupOptions& options) {
  toolkit::BackupRequest request{BackupFolder(pharmacy, options), pharmacy.paths.backup_folder,
                                 Now()};
  // BackupFolder gives --folder or the settings' folder; empty means neither is set, so nothing is
  // attempted.
  if (request.host_folder.empty()) return Refused("no backup folder (BACKUP_DATABASE) is set");
  TerminalProgress progress;
  std::string made;
  db::Status status;
  if (pharmacy.embedded()) {
    status = toolkit::DBGoBackUp(pharmacy.files(), request, progress, &made);
  } else {
    database::ServerConnectionValues values = database::ServerValuesFromSettings(pharmacy.settings);
    std::unique_ptr<db::Database> server;
    status = OpenServer(values, &server);
    if (!status.ok()) return Failed("connecting to the server", status);
    // A server backup is a dump that needs the login, unlike the embedded file copy.
    const db::DumpLogin login =
        DumpLoginOf(values.server_name, values.database, values.user, values.password);
    status = toolkit::DBGoBackUp(*server, login, request, progress, &made);
  }
  if (!status.ok()) return Failed("backup", status);
  std::printf("backup made: %s\n", made.c_str());
  return kExitOk;
}

int ListCommand(Pharmacy& pharmacy, const BackupOptions& options) {
  // One tab-separated line per complete backup: name, kind, host path.
  for (const NamedBackup& backup : CompleteBackups(pharmacy, options)) {
    std::printf("%s\t%s\t%s\n", backup.entry.name.c_str(), backup.kind.c_str(),
                backup.entry.host_path.c_str());
  }
  return kExitOk;
}

int InitCommand(Pharmacy& pharmacy, bool settings_created) {
  if (settings_created) {
    std::printf("made the settings file C:\\Tarnexa\\TX6SYS.INI with the suite's defaults\n");
  }
  if (!pharmacy.embedded()) {
    return Refused(
        "the settings name a server (디비구분); create its tables with the scripts of "
        "the schema folder");
  }
  const toolkit::EmbeddedFiles files = pharmacy.files();
  // Either file existing refuses the whole init before anything is created, so an existing file is
  // not replaced by an empty one.
  for (const std::string& file : {files.main, files.refer}) {
    if (platform::FileExists(file)) return Refused(file + " exists already; nothing was changed");
  }
  database::EmbeddedPharmacy made;
  const std::string folder = pharmacy.drives.ToHost(pharmacy.paths.database_folder);
  const db::Status status = database::CreateEmbeddedPharmacy(folder, {}, &made);
  if (!status.ok()) return Failed("creating the pharmacy in " + folder, status);
  std::printf("created an empty pharmacy: %s and %s\n", files.main.c_str(), files.refer.c_str());
  return kExitOk;
}

int MoveToServerCommand(Pharmacy& pharmacy, const ServerOptions& options) {
  if (!pharmacy.embedded()) return Refused("the pharmacy uses a server already (디비구분)");
  const database::ServerConnectionValues values = ServerValuesFor(pharmacy, options);
  if (values.server_name.empty() || values.database.empty()) {
    return Refused("name the server and the database (--server, --database)");
  }
  std::string why;
  // The lock is taken before connecting and held until return, so the whole copy runs under it.
  const std::unique_ptr<database::RunLock> lock = ExclusiveUse(pharmacy, &why);
  if (!lock) return Refused(why);
  std::unique_ptr<db::Database> server;
  db::Status status = OpenServer(values, &server);
  if (!status.ok()) return Failed("connecting to the server", status);
  TerminalProgress progress;
  std::vector<toolkit::MovedTable> moved;
  status = toolkit::MoveToServer(pharmacy.files(), *server, progress, &moved);
  // Tables moved before a failure are still printed, showing how far a partial move got; the row
  // count is the target's, and the sums compare source with target.
  for (const toolkit::MovedTable& table : moved) {
    const bool same = table.source_sum == table.target_sum;
    std::printf("%-16s %8lld rows  %s\n", table.target.c_str(),
                static_cast<long long>(table.target_sum.rows),
                same ? "same rows and checksum" : "DIFFERS");
  }
  // The settings to change are printed only after a complete move.
  if (!status.ok()) return Failed("moving to the server", status);
  PrintSettingsToChange(values);
  return kExitOk;
}

}  // namespace staff
