#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"

namespace db {

// One column's value of a row to write. Rows carry their column names, so a statement binds each
// value to its column, never by position. The name is not copied: it must outlive the row (a
// literal or a column description).
struct ColumnValue {
  std::string_view column;
  Value value;
};
using ColumnValues = std::vector<ColumnValue>;

// Replaces the value of `column`, or appends the column when the row lacks it.
void SetColumn(ColumnValues& row, std::string_view column, Value value);
// The value of `column`, or NULL when the row lacks it.
const Value& ValueOf(const ColumnValues& row, std::string_view column);
// Removes `column` from the row, if present.
void DropColumn(ColumnValues& row, std::string_view column);
std::vector<std::string> ColumnsOf(const ColumnValues& row);

// The row's values in the order of `columns`, each found by its name. Fails with kItemNotFound when
// the row lacks one of the columns or carries another one.
Status ValuesInOrder(const ColumnValues& row, const std::vector<std::string>& columns,
                     std::vector<Value>* values);

// "c1", "c2", ... quoted for the dialect and joined by ", ".
std::string QuotedList(const Dialect& dialect, const std::vector<std::string>& columns);

// A prepared INSERT or UPDATE over a fixed list of columns; each execution takes a row and binds
// every value to the column of the same name. A row that lacks one of the statement's columns or
// carries another one fails with kItemNotFound.
class RowStatement {
 public:
  // INSERT INTO table (columns) VALUES (?, ...). `table` is quoted (and qualified) already.
  static Status PrepareInsert(Database& database, const std::string& table,
                              const std::vector<std::string>& columns,
                              std::unique_ptr<RowStatement>* out);
  // UPDATE table SET column = ?, ... WHERE key = ?; the key's value comes from the row too.
  static Status PrepareUpdate(Database& database, const std::string& table,
                              const std::vector<std::string>& columns, const std::string& key,
                              std::unique_ptr<RowStatement>* out);

  Status Execute(const ColumnValues& row, int64_t* affected = nullptr);
  // Executes with `values` in the order of the statement's columns, the key last in an update: for
  // loops that write many rows and list their values with the routine that listed the columns the
  // statement was prepared with. Fails with kItemNotFound when the count differs.
  Status ExecuteInOrder(const std::vector<Value>& values, int64_t* affected = nullptr);

 private:
  RowStatement(std::vector<std::string> parameters, std::unique_ptr<Statement> statement)
      : parameters_(std::move(parameters)), statement_(std::move(statement)) {}
  std::vector<std::string> parameters_;  // the column of each parameter, in order
  std::unique_ptr<Statement> statement_;
  std::vector<Value> values_;
};

}  // namespace db
