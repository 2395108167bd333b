/*
 * Copies SQLite files page by page with the online backup interface. SnapshotSqliteFiles opens
 * every source on one read-only connection as main, s1, s2 and so on, begins a read transaction
 * and reads each file so that all of them stay at one state. It then copies each schema into its
 * own new target and reports progress summed over all sources. RestoreSqliteFile checks the backup
 * with quick_check and copies its main schema over an existing live file; a progress callback can
 * stop either copy.
 */
#include "db/sqlite_backup.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>

namespace db {

namespace {

constexpr char kSource[] = "SQLite";
constexpr int kPagesPerStep = 256;
constexpr int kLockWaitMs = 30000;

struct Closer {
  void operator()(sqlite3* handle) const { sqlite3_close_v2(handle); }
};
using Handle = std::unique_ptr<sqlite3, Closer>;

Status Fail(sqlite3* handle, int rc, const std::string& what) {
  // The connection's message is used when there is a connection; a failed open can leave the
  // handle null, and then SQLite's generic text for the code is used.
  const char* message = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
  return Status::Error(rc, what + ": " + message, kSource);
}

Status Open(const std::string& path, int flags, Handle* out) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // The handle is wrapped before the check so that one that failed to open is still closed; Fail
  // reads its message before that happens.
  Handle handle(raw);
  if (rc != SQLITE_OK) return Fail(raw, rc, path);
  sqlite3_busy_timeout(raw, kLockWaitMs);
  *out = std::move(handle);
  return Status::Ok();
}

Status Exec(sqlite3* handle, const std::string& sql, const std::string& what) {
  const int rc = sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, nullptr);
  return rc == SQLITE_OK ? Status::Ok() : Fail(handle, rc, what);
}

// Copies schema `from_schema` of `from` into the main database of `to`, in steps.
Status CopyPages(sqlite3* from, const char* from_schema, sqlite3* to, const std::string& what,
                 const std::function<bool(int remaining, int total)>& step) {
  sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, from_schema);
  if (backup == nullptr) return Fail(to, sqlite3_errcode(to), what);
  int rc = SQLITE_OK;
  bool stopped = false;
  do {
    rc = sqlite3_backup_step(backup, kPagesPerStep);
    // A locked source or target is retried after a short pause, and the callback is not called for
    // that attempt.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
    if (rc == SQLITE_OK || rc == SQLITE_DONE) {
      // The callback sees SQLite's counts after each successful step; returning false ends the
      // loop even when pages remain.
      stopped = !step(sqlite3_backup_remaining(backup), sqlite3_backup_pagecount(backup));
    }
  } while (!stopped && (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED));
  sqlite3_backup_finish(backup);
  // A stop that came with the last step still counts as a finished copy.
  if (stopped && rc != SQLITE_DONE) return Status::Error(kCopyStopped, what + ": stopped", kSource);
  if (rc != SQLITE_DONE) return Fail(to, rc, what);
  return Status::Ok();
}

int64_t PageCount(sqlite3* handle, const std::string& schema) {
  sqlite3_stmt* stmt = nullptr;
  int64_t pages = 0;
  const std::string sql = "PRAGMA \"" + schema + "\".page_count";
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    pages = sqlite3_column_int64(stmt, 0);
  }
  sqlite3_finalize(stmt);
  return pages;
}

// Index 0 is the first source, opened as main; the others attach as s1, s2 and so on, in the order
// of sources and targets.
std::string SchemaName(size_t index) { return index == 0 ? "main" : "s" + std::to_string(index); }

// Opens the sources on one read-only connection and starts a read transaction over all of them.
Status OpenSnapshot(const std::vector<std::string>& sources, Handle* out) {
  Handle handle;
  Status status = Open(sources[0], SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, &handle);
  for (size_t i = 1; status.ok() && i < sources.size(); ++i) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "ATTACH ? AS " + SchemaName(i);
    int rc = sqlite3_prepare_v2(handle.get(), sql.c_str(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, sources[i].c_str(), -1, SQLITE_TRANSIENT);
      rc = sqlite3_step(stmt);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) status = Fail(handle.get(), rc, sources[i]);
  }
  if (status.ok()) status = Exec(handle.get(), "BEGIN", "snapshot");
  // The read transaction takes its locks with the first read of each file.
  for (size_t i = 0; status.ok() && i < sources.size(); ++i) {
    // Without these reads, a file not yet touched could change while earlier files are being
    // copied.
    status = Exec(handle.get(), "SELECT count(*) FROM \"" + SchemaName(i) + "\".sqlite_master",
                  sources[i]);
  }
  if (status.ok()) *out = std::move(handle);
  return status;
}

void RemoveAll(const std::vector<std::string>& paths) {
  std::error_code ignored;
  for (const std::string& path : paths) {
    // Also removes the rollback journal, write-ahead log and shared-memory files that SQLite may
    // have left beside a target.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
      std::filesystem::remove(path + suffix, ignored);
    }
  }
}

}  // namespace

Status SnapshotSqliteFiles(const std::vector<std::string>& sources,
                           const std::vector<std::string>& targets, const PageProgress& progress) {
  if (sources.empty() || sources.size() != targets.size()) {
    return Status::Error(SQLITE_MISUSE, "one target for each source", kSource);
  }
  std::error_code error;
  for (const std::string& target : targets) {
    if (std::filesystem::exists(target, error)) {
      return Status::Error(SQLITE_CANTOPEN, target + " exists already", kSource);
    }
  }
  Handle snapshot;
  Status status = OpenSnapshot(sources, &snapshot);
  if (!status.ok()) return status;
  int64_t total = 0;
  // Pages over all sources, the total of every progress report.
  for (size_t i = 0; i < sources.size(); ++i) total += PageCount(snapshot.get(), SchemaName(i));
  int64_t before = 0;
  std::vector<std::string> made;
  for (size_t i = 0; status.ok() && i < sources.size(); ++i) {
    Handle target;
    // The target is recorded before the open, so a file created by a failed open is removed as
    // well.
    made.push_back(targets[i]);
    status = Open(targets[i], SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &target);
    if (!status.ok()) break;
    const std::string schema = SchemaName(i);
    status = CopyPages(snapshot.get(), schema.c_str(), target.get(), sources[i],
                       [&](int remaining, int pages) {
                         // Progress runs over all files: with sources of 100 and 50 pages, 20
                         // pages left in the second gives 100 + 50 - 20 = 130 of 150.
                         return !progress || progress(before + pages - remaining, total);
                       });
    before += PageCount(snapshot.get(), schema);
  }
  // Ends the read transaction on success and failure alike; its own result is not used.
  Exec(snapshot.get(), "COMMIT", "snapshot");
  if (!status.ok()) RemoveAll(made);
  return status;
}

Status RestoreSqliteFile(const std::string& backup, const std::string& live,
                         const PageProgress& progress) {
  Handle from, to;
  Status status = Open(backup, SQLITE_OPEN_READONLY, &from);
  if (status.ok()) {
    sqlite3_stmt* stmt = nullptr;
    // The first row of quick_check must read ok, or the restore is refused before the live file is
    // opened.
    sqlite3_prepare_v2(from.get(), "PRAGMA quick_check", -1, &stmt, nullptr);
    const bool sound =
        sqlite3_step(stmt) == SQLITE_ROW &&
        std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
    sqlite3_finalize(stmt);
    if (!sound) return Status::Damaged(SQLITE_CORRUPT, backup + ": the backup is damaged", kSource);
  }
  // Opened without SQLITE_OPEN_CREATE, so the live file must already exist.
  if (status.ok()) status = Open(live, SQLITE_OPEN_READWRITE, &to);
  if (!status.ok()) return status;
  return CopyPages(from.get(), "main", to.get(), live, [&](int remaining, int pages) {
    return !progress || progress(pages - remaining, pages);
  });
}

}  // namespace db
