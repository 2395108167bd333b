#include "staff/store_commands.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>

#include "config/paths.h"
#include "database/run_lock.h"
#include "database/server_connection.h"
#include "db/engines.h"
#include "db/sqlite_backup.h"
#include "platform/files.h"
#include "platform/process.h"
#include "staff/terminal_progress.h"
#include "toolkit/backup.h"
#include "toolkit/migration.h"
#include "update/run_backup.h"

namespace staff {

namespace {

// The suite's programs that write the pharmacy's data.
constexpr const char* kSuitePrograms[] = {"Corvix.EXE", "TX60.EXE"};

int Failed(const std::string& what, const db::Status& status) {
  if (status.number() == toolkit::kStopped && TerminalProgress::stop_requested()) {
    std::fprintf(stderr, "tx-store: %s: stopped; nothing was changed\n", what.c_str());
    return kExitStopped;
  }
  std::fprintf(stderr, "tx-store: %s: %s\n", what.c_str(), status.ToString().c_str());
  return kExitFailed;
}

int Refused(const std::string& why) {
  std::fprintf(stderr, "tx-store: %s\n", why.c_str());
  return kExitRefused;
}

std::string BackupFolder(const Pharmacy& pharmacy, const BackupOptions& options) {
  return options.folder.empty() ? pharmacy.BackupHostFolder() : options.folder;
}

std::string RunBackupFolder(const Pharmacy& pharmacy) {
  return pharmacy.drives.ToHost(pharmacy.paths.run_backup_folder);
}

std::tm Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// Keeps the update and the suite's programs off the embedded data while held. Empty (with the
// reason in `why`) when one of them runs.
std::unique_ptr<database::RunLock> ExclusiveUse(const Pharmacy& pharmacy, std::string* why) {
  for (const char* program : kSuitePrograms) {
    if (platform::FindProcess(program) != 0) {
      *why = std::string(program) + " is running; close the pharmacy programs first";
      return nullptr;
    }
  }
  database::RunLockAttempt attempt = database::LockEmbeddedData(pharmacy.paths, pharmacy.drives);
  if (attempt.state == database::RunLockAttempt::State::kBusy) {
    *why = "the drug price update is running on this pharmacy; wait until it ends";
  } else if (attempt.state == database::RunLockAttempt::State::kFailed) {
    *why = "the pharmacy's data cannot be locked: " + attempt.failure;
  }
  if (attempt.state != database::RunLockAttempt::State::kHeld) return nullptr;
  // The lock object may be empty where nothing needs holding; keep a placeholder then.
  return attempt.lock ? std::move(attempt.lock) : std::make_unique<database::RunLock>();
}

bool Confirm(const std::string& question) {
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes";
}

std::string ReadPassword() {
  if (const char* given = std::getenv("TX_STORE_PASSWORD")) return given;
  if (!isatty(STDIN_FILENO)) return "";
  std::fprintf(stderr, "server password: ");
  termios old_mode{};
  tcgetattr(STDIN_FILENO, &old_mode);
  termios quiet = old_mode;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  std::string password;
  std::getline(std::cin, password);
  tcsetattr(STDIN_FILENO, TCSANOW, &old_mode);
  std::fputc('\n', stderr);
  return password;
}

// A server run backup (the tables an update writes, in a local file) back on the server: the
// current rows of those tables are copied aside first, the same way, into the backup folder.
int RestoreServerTables(Pharmacy& pharmacy, const BackupOptions& options, const std::string& name,
                        bool assume_yes) {
  const std::string folder = options.folder.empty() ? RunBackupFolder(pharmacy) : options.folder;
  const std::string file = folder + "/" + name + update::kServerBackupSuffix;
  if (!platform::FileExists(file)) return Refused("no server run backup named " + name);
  for (const char* program : kSuitePrograms) {
    if (platform::FindProcess(program) != 0) {
      return Refused(std::string(program) + " is running; close the pharmacy programs first");
    }
  }
  const database::ServerConnectionValues values =
      database::ServerValuesFromSettings(pharmacy.settings);
  std::unique_ptr<db::Database> server;
  db::Status status = db::OpenOdbc(database::ConnectionString(values), &server);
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
  status = update::RestoreServerRunBackup(file, *server);
  if (!status.ok()) return Failed("restoring " + name, status);
  std::printf("restored %s\n", name.c_str());
  return kExitOk;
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
  if (std::getenv("TX_STORE_PASSWORD") != nullptr || values.password.empty()) {
    values.password = ReadPassword();
  }
  return values;
}

int BackupCommand(Pharmacy& pharmacy, const BackupOptions& options) {
  toolkit::BackupRequest request{BackupFolder(pharmacy, options), pharmacy.paths.backup_folder,
                                 Now()};
  if (request.host_folder.empty()) return Refused("no backup folder (BACKUP_DATABASE) is set");
  TerminalProgress progress;
  std::string made;
  db::Status status;
  if (pharmacy.embedded()) {
    status = toolkit::DBGoBackUp(pharmacy.files(), request, progress, &made);
  } else {
    database::ServerConnectionValues values = database::ServerValuesFromSettings(pharmacy.settings);
    std::unique_ptr<db::Database> server;
    status = db::OpenOdbc(database::ConnectionString(values), &server);
    if (!status.ok()) return Failed("connecting to the server", status);
    const db::DumpLogin login =
        DumpLoginOf(values.server_name, values.database, values.user, values.password);
    status = toolkit::DBGoBackUp(*server, login, request, progress, &made);
  }
  if (!status.ok()) return Failed("backup", status);
  std::printf("backup made: %s\n", made.c_str());
  return kExitOk;
}

int ListCommand(Pharmacy& pharmacy, const BackupOptions& options) {
  const std::string folder = BackupFolder(pharmacy, options);
  for (const toolkit::BackupEntry& entry : toolkit::ListBackups(folder)) {
    std::printf("%s\t%s\t%s\n", entry.name.c_str(), entry.embedded ? "embedded" : "server",
                entry.host_path.c_str());
  }
  if (!options.folder.empty()) return kExitOk;
  const std::string run_folder = RunBackupFolder(pharmacy);
  for (std::string name : update::ListRunBackups(run_folder)) {
    const std::string path = run_folder + "/" + name;
    const size_t suffix = name.find(update::kServerBackupSuffix);
    if (suffix != std::string::npos) name.erase(suffix);
    std::printf(
        "%s\t%s\t%s\n", name.c_str(),
        suffix == std::string::npos ? "embedded, before an update" : "server, before an update",
        path.c_str());
  }
  return kExitOk;
}

int RestoreCommand(Pharmacy& pharmacy, const BackupOptions& options, const std::string& name,
                   bool assume_yes) {
  if (!pharmacy.embedded()) return RestoreServerTables(pharmacy, options, name, assume_yes);
  const std::string folder = BackupFolder(pharmacy, options);
  const toolkit::BackupEntry* found = nullptr;
  std::vector<toolkit::BackupEntry> backups = toolkit::ListBackups(folder);
  if (options.folder.empty()) {  // the update's own backups, kept apart from the staff's
    for (toolkit::BackupEntry& entry : toolkit::ListBackups(RunBackupFolder(pharmacy))) {
      backups.push_back(std::move(entry));
    }
  }
  for (const toolkit::BackupEntry& entry : backups) {
    if (entry.name == name && entry.embedded) found = &entry;
  }
  if (found == nullptr) return Refused("no backup of the embedded store named " + name);
  std::string why;
  const std::unique_ptr<database::RunLock> lock = ExclusiveUse(pharmacy, &why);
  if (!lock) return Refused(why);
  if (!assume_yes && !Confirm("Replace the pharmacy's data with the backup " + name + "?")) {
    return Refused("not restored");
  }
  TerminalProgress progress;
  std::string safety;
  toolkit::BackupRequest request{folder, "", Now()};
  db::Status status = toolkit::DBGoBackUp(pharmacy.files(), request, progress, &safety);
  if (!status.ok()) return Failed("backing up the current data first", status);
  std::printf("the current data was backed up first: %s\n", safety.c_str());
  const toolkit::EmbeddedFiles live = pharmacy.files();
  const std::pair<std::string, std::string> pairs[] = {
      {found->host_path + "/" + toolkit::kMainFile, live.main},
      {found->host_path + "/" + toolkit::kReferFile, live.refer}};
  for (const auto& [backup, target] : pairs) {
    progress.Stage("restore " + target, 0);
    status = db::RestoreSqliteFile(backup, target, [&](int64_t done, int64_t total) {
      progress.Stage("restore " + target, total);
      return progress.Advance(done);
    });
    if (!status.ok()) return Failed("restoring " + target, status);
  }
  std::printf("restored %s\n", name.c_str());
  return kExitOk;
}

int MoveToServerCommand(Pharmacy& pharmacy, const ServerOptions& options) {
  if (!pharmacy.embedded()) return Refused("the pharmacy uses a server already (디비구분)");
  const database::ServerConnectionValues values = ServerValuesFor(pharmacy, options);
  if (values.server_name.empty() || values.database.empty()) {
    return Refused("name the server and the database (--server, --database)");
  }
  std::string why;
  const std::unique_ptr<database::RunLock> lock = ExclusiveUse(pharmacy, &why);
  if (!lock) return Refused(why);
  std::unique_ptr<db::Database> server;
  db::Status status = db::OpenOdbc(database::ConnectionString(values), &server);
  if (!status.ok()) return Failed("connecting to the server", status);
  TerminalProgress progress;
  std::vector<toolkit::MovedTable> moved;
  status = toolkit::MoveToServer(pharmacy.files(), *server, progress, &moved);
  for (const toolkit::MovedTable& table : moved) {
    const bool same = table.source_sum == table.target_sum;
    std::printf("%-16s %8lld rows  %s\n", table.target.c_str(),
                static_cast<long long>(table.target_sum.rows),
                same ? "same rows and checksum" : "DIFFERS");
  }
  if (!status.ok()) return Failed("moving to the server", status);
  PrintSettingsToChange(values);
  return kExitOk;
}

}  // namespace staff
