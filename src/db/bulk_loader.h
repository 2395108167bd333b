#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <vector>

#include "db/column_arrays.h"
#include "db/column_values.h"
#include "db/database.h"

namespace db {

// Inserts rows into a table in as few statements as the engine takes: where the dialect unpacks
// column arrays (PostgreSQL), a batch is one array parameter per column; elsewhere a multi-row
// VALUES statement within the engine's parameter limit. Binding many rows as a few array texts
// costs the server a fraction of binding one parameter per value.
class BulkLoader {
 public:
  // How a full batch of column arrays goes to the server.
  enum class Sending {
    kInTurn,  // Add() returns once the batch is stored
    // A thread sends the batch while Add() goes on collecting the next one: the server parses
    // one batch while the next is encoded. Only for a caller that uses the connection for nothing
    // else until Flush() has returned.
    kBehind,
  };

  // `table` is quoted; `columns` are the column names, in the order Add() receives the values.
  BulkLoader(Database& database, std::string table, std::vector<std::string> columns,
             Sending sending = Sending::kInTurn);
  // Waits for a batch still being sent.
  ~BulkLoader();
  BulkLoader(const BulkLoader&) = delete;
  BulkLoader& operator=(const BulkLoader&) = delete;

  // Adds one row; sends the batch when it is full.
  Status Add(const std::vector<Value>& row);
  // Adds one row whose values are matched to the columns by name.
  Status Add(const ColumnValues& row);
  // Sends what is collected; with Sending::kBehind, also waits until every batch is stored. A
  // batch that failed behind is told here or by the next Add().
  Status Flush();
  int64_t rows() const { return rows_; }

 private:
  Status FlushArrays();
  // A multi-row VALUES insert of `rows` rows.
  std::string RowsStatement(int rows) const;
  Status LookUpTypes();
  // The outcome of the batch being sent behind, once it is stored (Ok when none is).
  Status WaitForSending();

  Database& database_;
  std::string table_;
  std::vector<std::string> columns_;
  std::string column_list_;
  // Where the engine takes column arrays: the column types, looked up at the first batch.
  bool arrays_ = false;
  std::vector<std::string> types_;
  ColumnArrays columns_arrays_;
  std::vector<Value> values_;
  std::unique_ptr<Statement> full_batch_;  // the statement of a full batch, compiled once
  std::vector<Value> ordered_;             // a named row in column order
  int pending_ = 0;
  int rows_per_statement_ = 1;
  int64_t rows_ = 0;
  Sending sending_;
  std::future<Status> in_flight_;
};

}  // namespace db
