#include "db/sqlite_database.h"

#include <sys/stat.h>

#include "db/column_lookup.h"
#include "db/dialects.h"
#include "db/engines.h"
#include "db/jet_errors.h"
#include "db/log_write_buffer.h"

namespace db {

namespace {

constexpr char kSource[] = "SQLite";
constexpr int kBusyTimeoutMs = 10000;

// Binds `params` starting at `*next` to the placeholders of `stmt`. Text is copied when the
// statement outlives the call (`copy`), else SQLite reads the caller's buffer.
int Bind(sqlite3_stmt* stmt, const std::vector<Value>& params, size_t* next, bool copy) {
  int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= count; ++i) {
    static const Value kNull;  // an lvalue, so the choice below binds without copying the text
    const Value& value = *next < params.size() ? params[*next] : kNull;
    ++*next;
    int rc;
    if (value.is_int()) {
      rc = sqlite3_bind_int64(stmt, i, value.AsInt());
    } else if (value.is_double()) {
      rc = sqlite3_bind_double(stmt, i, value.AsDouble());
    } else if (value.is_text()) {
      const std::string& text = *value.if_text();
      rc = sqlite3_bind_text64(stmt, i, text.data(), text.size(),
                               copy ? SQLITE_TRANSIENT : SQLITE_STATIC, SQLITE_UTF8);
    } else {
      rc = sqlite3_bind_null(stmt, i);
    }
    if (rc != SQLITE_OK) return rc;
  }
  return SQLITE_OK;
}

void LoadColumn(sqlite3_stmt* stmt, int i, Value* value) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      *value = Value(static_cast<int64_t>(sqlite3_column_int64(stmt, i)));
      break;
    case SQLITE_FLOAT:
      *value = Value(sqlite3_column_double(stmt, i));
      break;
    case SQLITE_NULL:
      *value = Value();
      break;
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      value->AssignText(text ? text : "", sqlite3_column_bytes(stmt, i));
    }
  }
}

class SqliteRecordset : public Recordset {
 public:
  SqliteRecordset(const SqliteDatabase* database, sqlite3_stmt* stmt)
      : database_(database), stmt_(stmt) {
    int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
      const char* name = sqlite3_column_name(stmt, i);
      names_.emplace_back(name ? name : "");
    }
    values_.resize(count);
  }
  ~SqliteRecordset() override { sqlite3_finalize(stmt_); }

  // Steps to the next row and loads it.
  Status Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
      ++row_number_;
      for (size_t i = 0; i < values_.size(); ++i) LoadColumn(stmt_, i, &values_[i]);
      return database_->refuses_text_with_nul() ? CheckNoNul() : Status::Ok();
    }
    eof_ = true;
    for (auto& value : values_) value = Value();
    return rc == SQLITE_DONE ? Status::Ok() : database_->Error(rc);
  }

  Status CheckNoNul() {
    for (size_t i = 0; i < values_.size(); ++i) {
      const std::string* text = values_[i].if_text();
      if (!text || text->find('\0') == std::string::npos) continue;
      const char* table = sqlite3_column_table_name(stmt_, static_cast<int>(i));
      eof_ = true;
      for (auto& value : values_) value = Value();
      return Status::Error(Status::kNotADatabase,
                           kNotADatabaseText + database_->path() + "': column '" + names_[i] +
                               "' of table '" + (table ? table : "") + "', row " +
                               std::to_string(row_number_) + " holds a NUL character.",
                           kSource);
    }
    return Status::Ok();
  }

  bool eof() const override { return eof_; }
  Status MoveNext() override { return eof_ ? Status::Ok() : Step(); }
  int column_count() const override { return static_cast<int>(names_.size()); }
  const std::string& column_name(int index) const override { return names_.at(index); }
  int column_index(const std::string& name) const override { return FindColumn(names_, name); }
  const Value& field(int index) const override { return values_.at(index); }

 private:
  const SqliteDatabase* database_;
  sqlite3_stmt* stmt_;
  std::vector<std::string> names_;
  std::vector<Value> values_;
  bool eof_ = false;
  int64_t row_number_ = 0;
};

class SqliteStatement : public Statement {
 public:
  SqliteStatement(SqliteDatabase* database, sqlite3_stmt* stmt)
      : database_(database), stmt_(stmt) {}
  ~SqliteStatement() override { sqlite3_finalize(stmt_); }

  Status Execute(const std::vector<Value>& params, int64_t* affected) override {
    size_t next = 0;
    int rc = Bind(stmt_, params, &next, /*copy=*/false);
    if (rc == SQLITE_OK) {
      do rc = sqlite3_step(stmt_);
      while (rc == SQLITE_ROW);
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    if (rc != SQLITE_DONE && rc != SQLITE_OK) return database_->Error(rc);
    if (affected) *affected = sqlite3_changes64(database_->handle());
    return Status::Ok();
  }

 private:
  SqliteDatabase* database_;
  sqlite3_stmt* stmt_;
};

}  // namespace

SqliteDatabase::SqliteDatabase(sqlite3* handle, std::string path)
    : handle_(handle), path_(std::move(path)), lock_wait_ms_(kBusyTimeoutMs) {}

SqliteDatabase::~SqliteDatabase() { sqlite3_close_v2(handle_); }

const Dialect& SqliteDatabase::dialect() const { return SqliteDialect(); }

Status SqliteDatabase::Error(int rc) const {
  int code = sqlite3_extended_errcode(handle_);
  if ((rc & 0xff) != SQLITE_OK && (code & 0xff) != (rc & 0xff)) code = rc;
  std::string message = sqlite3_errmsg(handle_);
  if ((code & 0xff) == SQLITE_NOTADB) return NotADatabaseError(path_, kSource);
  if (int32_t number = JetNumberOfMessage(message)) return Status::Error(number, message, kSource);
  if (message.rfind("no such table: ", 0) == 0) {
    return Status::Error(Status::kTableNotFound, message, kSource);
  }
  if ((code & 0xff) == SQLITE_CORRUPT) return Status::Damaged(code, message, kSource);
  if ((code & 0xff) == SQLITE_BUSY) return Status::Busy(code, message, kSource);
  return Status::Error(code, message, kSource);
}

// Runs every statement of `sql` in turn; the parameters are consumed by the placeholders in order.
Status SqliteDatabase::Execute(const std::string& sql, const std::vector<Value>& params,
                               int64_t* affected) {
  const char* tail = sql.c_str();
  const char* end = tail + sql.size();
  size_t next = 0;
  while (tail < end) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle_, tail, static_cast<int>(end - tail), &stmt, &tail);
    if (rc != SQLITE_OK) return Error(rc);
    if (!stmt) continue;  // whitespace or a comment
    rc = Bind(stmt, params, &next, /*copy=*/false);
    if (rc == SQLITE_OK) {
      do rc = sqlite3_step(stmt);
      while (rc == SQLITE_ROW);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_OK) {
      Status status = Error(rc);
      sqlite3_finalize(stmt);
      return status;
    }
    sqlite3_finalize(stmt);
  }
  if (affected) *affected = sqlite3_changes64(handle_);
  return Status::Ok();
}

Status SqliteDatabase::Query(const std::string& sql, const std::vector<Value>& params,
                             std::unique_ptr<Recordset>* out) {
  out->reset();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return Error(rc);
  if (!stmt) return Status::Error(SQLITE_MISUSE, "empty query", kSource);
  size_t next = 0;
  rc = Bind(stmt, params, &next, /*copy=*/true);
  if (rc != SQLITE_OK) {
    Status status = Error(rc);
    sqlite3_finalize(stmt);
    return status;
  }
  auto recordset = std::make_unique<SqliteRecordset>(this, stmt);
  Status status = recordset->Step();
  if (!status.ok()) return status;
  *out = std::move(recordset);
  return Status::Ok();
}

Status SqliteDatabase::Prepare(const std::string& sql, std::unique_ptr<Statement>* out) {
  out->reset();
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return Error(rc);
  if (!stmt) return Status::Error(SQLITE_MISUSE, "empty statement", kSource);
  *out = std::make_unique<SqliteStatement>(this, stmt);
  return Status::Ok();
}

int SqliteDatabase::SetLockWait(int ms) {
  const int previous = lock_wait_ms_;
  lock_wait_ms_ = ms;
  sqlite3_busy_timeout(handle_, ms);
  return previous;
}

Status SqliteDatabase::Begin() {
  // The outermost level takes the write lock at once, so a writer waits on the busy timeout
  // instead of failing when it upgrades a read lock.
  Status status =
      Execute(depth_ == 0 ? "BEGIN IMMEDIATE" : "SAVEPOINT tx_level_" + std::to_string(depth_));
  if (status.ok()) ++depth_;
  return status;
}

Status SqliteDatabase::Commit() {
  if (depth_ == 0) return NoTransactionError(kSource);
  Status status =
      Execute(depth_ == 1 ? "COMMIT" : "RELEASE tx_level_" + std::to_string(depth_ - 1));
  if (status.ok()) --depth_;
  return status;
}

Status SqliteDatabase::Rollback() {
  if (depth_ == 0) return NoTransactionError(kSource);
  std::string level = "tx_level_" + std::to_string(depth_ - 1);
  Status status = Execute(depth_ == 1 ? "ROLLBACK" : "ROLLBACK TO " + level + "; RELEASE " + level);
  // A failed ROLLBACK still ends the transaction when SQLite has already rolled it back itself.
  if (status.ok() || (depth_ == 1 && sqlite3_get_autocommit(handle_))) --depth_;
  return status;
}

namespace {

// SQLite counts every allocation of every connection under one process-wide lock, for statistics
// nothing here reads. Only settable before the library's first use.
void TurnOffAllocationStatistics() {
  static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  (void)once;
}

Status OpenHandle(const std::string& file, const std::string& name, int flags,
                  std::unique_ptr<SqliteDatabase>* out) {
  TurnOffAllocationStatistics();
  UseLogWriteBuffer();
  sqlite3* handle = nullptr;
  // A connection is used by one thread at a time; SQLite's own locking would only cost time.
  int rc = sqlite3_open_v2(file.c_str(), &handle, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = handle ? sqlite3_errmsg(handle) : "out of memory";
    sqlite3_close_v2(handle);
    return Status::Error(rc, message + ": " + name, kSource);
  }
  sqlite3_extended_result_codes(handle, 1);
  // A double-quoted name that matches no column must be an error, not a text literal: every
  // identifier is quoted, and a missing column has to fail as it does on the other engines.
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  sqlite3_busy_timeout(handle, kBusyTimeoutMs);
  // A sort too large for memory (the synchronisation's selection) sorts its runs on a second
  // thread while the first goes on reading.
  sqlite3_limit(handle, SQLITE_LIMIT_WORKER_THREADS, 1);
  *out = std::make_unique<SqliteDatabase>(handle, name);
  return Status::Ok();
}

}  // namespace

Status OpenSqliteMemory(const std::string& name, std::unique_ptr<SqliteDatabase>* out) {
  return OpenHandle(":memory:", name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                    out);
}

// The Access tables `source` has mounted (temporary "mdb" virtual tables), mounted on `alongside`
// under the same names; they share the file's image in memory.
Status MountAccessTablesAlongside(Database& source, Database& alongside) {
  std::unique_ptr<Recordset> mounted;
  Status status = source.Query(
      "SELECT sql FROM sqlite_temp_master WHERE type = 'table' AND sql LIKE '%USING mdb(%'", {},
      &mounted);
  if (!status.ok() || mounted->eof()) return status;
  status = RegisterMdbModule(alongside);
  // SQLite keeps the statement without the schema: "CREATE VIRTUAL TABLE <name> USING ...".
  const std::string prefix = "CREATE VIRTUAL TABLE ";
  for (; status.ok() && !mounted->eof(); status = mounted->MoveNext()) {
    const std::string sql = mounted->field(0).AsText();
    if (sql.compare(0, prefix.size(), prefix) != 0) continue;
    status = alongside.Execute(prefix + "temp." + sql.substr(prefix.size()));
  }
  return status;
}

Status OpenSqliteAlongside(Database& source, std::unique_ptr<Database>* out) {
  auto* sqlite = dynamic_cast<SqliteDatabase*>(&source);
  if (sqlite == nullptr) return Status::Error(0, "Not a SQLite connection.", kSource);
  std::unique_ptr<Recordset> attached;
  Status status =
      source.Query("SELECT name, file FROM pragma_database_list WHERE seq > 1", {}, &attached);
  if (!status.ok()) return status;
  std::unique_ptr<SqliteDatabase> alongside;
  status = OpenSqliteMemory(sqlite->path(), &alongside);
  for (; status.ok() && !attached->eof(); status = attached->MoveNext()) {
    const std::string file = attached->field(1).AsText();
    if (file.empty()) continue;  // an attached in-memory database has nothing to share
    status = alongside->Execute(
        "ATTACH DATABASE ? AS " + alongside->dialect().Quote(attached->field(0).AsText()),
        {Value(file)});
  }
  if (status.ok()) status = MountAccessTablesAlongside(source, *alongside);
  if (status.ok()) *out = std::move(alongside);
  return status;
}

Status OpenSqlite(const std::string& host_path, bool create, std::unique_ptr<Database>* out) {
  return OpenSqlite(host_path, create, kBusyTimeoutMs, out);
}

Status OpenSqlite(const std::string& host_path, bool create, int lock_wait_ms,
                  std::unique_ptr<Database>* out) {
  out->reset();
  int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  std::unique_ptr<SqliteDatabase> database;
  Status status = OpenHandle(host_path, host_path, flags, &database);
  if (!status.ok()) return status;
  // Touch the schema so a file that is not a database fails here, not at first use.
  database->SetLockWait(lock_wait_ms);
  status = database->Execute("PRAGMA schema_version");
  database->SetLockWait(kBusyTimeoutMs);
  if (!status.ok()) return status;
  *out = std::move(database);
  return Status::Ok();
}

Status DeclaredTypes(Database& database, const std::string& sql, std::vector<std::string>* out) {
  out->clear();
  auto* sqlite = dynamic_cast<SqliteDatabase*>(&database);
  if (sqlite == nullptr) return Status::Error(0, "Not a SQLite connection.", kSource);
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(sqlite->handle(), sql.c_str(), static_cast<int>(sql.size()), &stmt,
                              nullptr);
  if (rc != SQLITE_OK) return sqlite->Error(rc);
  if (!stmt) return Status::Error(SQLITE_MISUSE, "empty query", kSource);
  for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
    const char* type = sqlite3_column_decltype(stmt, i);
    out->push_back(type ? type : "");
  }
  sqlite3_finalize(stmt);
  return Status::Ok();
}

sqlite3* SqliteHandle(Database& database) {
  auto* sqlite = dynamic_cast<SqliteDatabase*>(&database);
  return sqlite ? sqlite->handle() : nullptr;
}

}  // namespace db
