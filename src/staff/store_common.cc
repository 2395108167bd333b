/*
 * Shared helpers of tx-store's commands: reporting a refusal or failure with its exit status,
 * where backups are kept and which of them are complete, the server connection, and the guards
 * that must pass before data is replaced (no suite program running, the run lock held, the staff's
 * yes). ExclusiveUse combines the first two guards and returns a lock the caller keeps for as long
 * as it writes.
 */
#include "staff/store_common.h"

#include <cstdio>
#include <iostream>

#include "database/run_lock.h"
#include "db/engines.h"
#include "db/odbc_drivers.h"
#include "platform/process.h"
#include "staff/terminal_progress.h"
#include "toolkit/progress.h"

namespace staff {

namespace {

// The suite's programs that write the pharmacy's data.
constexpr const char* kSuitePrograms[] = {"Corvix.EXE", "TX60.EXE"};

}  // namespace

int Failed(const std::string& what, const db::Status& status) {
  // Reported as stopped only when the status says stopped and Ctrl-C was actually asked for; a
  // kStopped status without it prints as an ordinary failure.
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
  // localtime_r fills this local copy, not localtime's shared static buffer.
  localtime_r(&now, &local);
  return local;
}

std::vector<NamedBackup> CompleteBackups(const Pharmacy& pharmacy, const BackupOptions& options) {
  using Kind = toolkit::BackupEntry::Kind;
  std::vector<NamedBackup> out;
  for (toolkit::BackupEntry& entry : toolkit::ListBackups(BackupFolder(pharmacy, options))) {
    const char* kind = entry.kind == Kind::kEmbedded ? "embedded"
                       : entry.kind == Kind::kDump   ? "server"
                                                     : "server tables, set aside by a restore";
    out.push_back(NamedBackup{std::move(entry), kind});
  }
  // With --folder only that folder is listed; otherwise the update's run-backup folder is added
  // after the staff's own backups, with its dumps skipped.
  if (!options.folder.empty()) return out;
  for (toolkit::BackupEntry& entry : toolkit::ListBackups(RunBackupFolder(pharmacy))) {
    if (entry.kind == Kind::kDump) continue;
    const char* kind =
        entry.kind == Kind::kEmbedded ? "embedded, before an update" : "server, before an update";
    out.push_back(NamedBackup{std::move(entry), kind});
  }
  return out;
}

bool KnownDriver(const std::string& driver) {
  // An empty driver is checked as "FreeTDS".
  return db::IsKnownOdbcDriver(driver.empty() ? "FreeTDS" : driver);
}

db::Status OpenServer(const database::ServerConnectionValues& values,
                      std::unique_ptr<db::Database>* server) {
  if (!KnownDriver(values.driver)) {
    return db::Status::Error(db::Status::kFileNotFound,
                             "unknown ODBC driver '" + values.driver +
                                 "' (give a driver name that odbcinst -q -d lists)",
                             "ODBC");
  }
  return db::OpenOdbc(database::ConnectionString(values), server);
}

bool SuiteProgramRuns(std::string* which) {
  for (const char* program : kSuitePrograms) {
    // Returns at the first running program, in kSuitePrograms' order, and names it in which.
    if (platform::FindProcess(program) != 0) {
      *which = program;
      return true;
    }
  }
  return false;
}

std::unique_ptr<database::RunLock> ExclusiveUse(const Pharmacy& pharmacy, std::string* why) {
  std::string program;
  if (SuiteProgramRuns(&program)) {
    *why = program + " is running; close the pharmacy programs first";
    return nullptr;
  }
  database::RunLockAttempt attempt = database::LockEmbeddedData(pharmacy.paths, pharmacy.drives);
  if (attempt.state == database::RunLockAttempt::State::kBusy) {
    *why = "the drug price update is running on this pharmacy; wait until it ends";
  } else if (attempt.state == database::RunLockAttempt::State::kFailed) {
    *why = "the pharmacy's data cannot be locked: " + attempt.failure;
  }
  // Only a held lock lets the caller go on; the busy and failed states each leave their reason in
  // why.
  if (attempt.state != database::RunLockAttempt::State::kHeld) return nullptr;
  // The lock object may be empty where nothing needs holding; keep a placeholder then.
  return attempt.lock ? std::move(attempt.lock) : std::make_unique<database::RunLock>();
}

bool Confirm(const std::string& question) {
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  // The default is no: end of input, an empty line or anything but exactly "y", "Y" or "yes"
  // declines, so "YES" or "y " declines.
  return answer == "y" || answer == "Y" || answer == "yes";
}

}  // namespace staff
