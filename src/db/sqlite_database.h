#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>

#include "db/database.h"

namespace db {

// The SQLite engine. Recordsets and statements it hands out must not outlive it.
class SqliteDatabase : public Database {
 public:
  // Takes ownership of an open handle; `path` names the file in error texts.
  SqliteDatabase(sqlite3* handle, std::string path);
  ~SqliteDatabase() override;

  const Dialect& dialect() const override;
  Status Execute(const std::string& sql, const std::vector<Value>& params = {},
                 int64_t* affected = nullptr) override;
  Status Query(const std::string& sql, const std::vector<Value>& params,
               std::unique_ptr<Recordset>* out) override;
  Status Prepare(const std::string& sql, std::unique_ptr<Statement>* out) override;
  Status Begin() override;
  Status Commit() override;
  Status Rollback() override;
  bool in_transaction() const override { return depth_ > 0; }
  int SetLockWait(int ms) override;

  sqlite3* handle() const { return handle_; }
  // From now on a row whose text holds a NUL character fails to load (Status::kNotADatabase,
  // naming the table, the column and the row), for a file made elsewhere: text with a NUL is cut
  // at the NUL by C strings, SQL functions and other engines, so "88\0..." would become "88".
  void RefuseTextWithNul() { refuse_text_with_nul_ = true; }
  bool refuses_text_with_nul() const { return refuse_text_with_nul_; }
  const std::string& path() const { return path_; }
  // Turns a SQLite result code into a Status (the one place that does).
  Status Error(int rc) const;

 private:
  sqlite3* handle_;
  std::string path_;
  int depth_ = 0;  // nesting of Begin(); inner levels are savepoints
  int lock_wait_ms_;
  bool refuse_text_with_nul_ = false;
};

// An empty in-memory database that may ATTACH files by URI; `name` stands for it in error texts.
Status OpenSqliteMemory(const std::string& name, std::unique_ptr<SqliteDatabase>* out);

}  // namespace db
