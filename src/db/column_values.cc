/*
 * Rows are vectors of column-name views and values, edited by linear search. ValuesInOrder turns a
 * named row into positional values in a statement's column order, and rejects rows with a missing
 * or extra column. RowStatement prepares an INSERT or UPDATE once and keeps each parameter's
 * column, so each Execute reorders the row into a reused buffer before binding.
 */
#include "db/column_values.h"

#include <algorithm>
#include <string>
#include <utility>

namespace db {

namespace {

ColumnValues::iterator Find(ColumnValues& row, std::string_view column) {
  return std::find_if(row.begin(), row.end(),
                      [&](const ColumnValue& c) { return c.column == column; });
}

std::string JoinQuoted(const Dialect& dialect, const std::vector<std::string>& columns,
                       const char* suffix) {
  std::string list;
  for (const std::string& column : columns)
    list += (list.empty() ? "" : ", ") + dialect.Quote(column) + suffix;
  return list;
}

}  // namespace

void SetColumn(ColumnValues& row, std::string_view column, Value value) {
  // Going only through SetColumn, a row holds each column once, and new columns keep the order
  // they were first set in.
  auto at = Find(row, column);
  if (at == row.end()) {
    row.push_back({column, std::move(value)});
  } else {
    at->value = std::move(value);
  }
}

const Value& ValueOf(const ColumnValues& row, std::string_view column) {
  // A static NULL lets a missing column be returned by reference, and that reference stays valid.
  static const Value kNull;
  for (const ColumnValue& c : row) {
    if (c.column == column) return c.value;
  }
  return kNull;
}

void DropColumn(ColumnValues& row, std::string_view column) {
  auto at = Find(row, column);
  if (at != row.end()) row.erase(at);
}

std::string QuotedList(const Dialect& dialect, const std::vector<std::string>& columns) {
  return JoinQuoted(dialect, columns, "");
}

std::vector<std::string> ColumnsOf(const ColumnValues& row) {
  std::vector<std::string> columns;
  columns.reserve(row.size());
  for (const ColumnValue& c : row) columns.emplace_back(c.column);
  return columns;
}

Status RowStatement::PrepareInsert(Database& database, const std::string& table,
                                   const std::vector<std::string>& columns,
                                   std::unique_ptr<RowStatement>* out) {
  std::string marks;
  // Three columns give "?, ?, ?".
  for (size_t i = 0; i < columns.size(); ++i) marks += i == 0 ? "?" : ", ?";
  std::unique_ptr<Statement> statement;
  Status s =
      database.Prepare("INSERT INTO " + table + " (" + QuotedList(database.dialect(), columns) +
                           ") VALUES (" + marks + ")",
                       &statement);
  // On failure `out` is left as it was.
  if (s.ok()) out->reset(new RowStatement(columns, std::move(statement)));
  return s;
}

Status RowStatement::PrepareUpdate(Database& database, const std::string& table,
                                   const std::vector<std::string>& columns, const std::string& key,
                                   std::unique_ptr<RowStatement>* out) {
  const Dialect& d = database.dialect();
  std::unique_ptr<Statement> statement;
  // For columns {a, b} and key id: UPDATE table SET a = ?, b = ? WHERE id = ?, with the names
  // quoted by the dialect; the key is appended last to match the final mark.
  Status s = database.Prepare("UPDATE " + table + " SET " + JoinQuoted(d, columns, " = ?") +
                                  " WHERE " + d.Quote(key) + " = ?",
                              &statement);
  if (!s.ok()) return s;
  std::vector<std::string> parameters = columns;
  parameters.push_back(key);
  out->reset(new RowStatement(std::move(parameters), std::move(statement)));
  return s;
}

// Rows built by one routine list their columns in the statement's order; only a row in another
// order pays for the search by name.
Status ValuesInOrder(const ColumnValues& row, const std::vector<std::string>& columns,
                     std::vector<Value>* values) {
  values->resize(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    // Example: columns {a, b} and row {b, a}. At i = 0, row[0] is b, so a search finds a; at i = 1
    // the search finds b. A row in the same order never searches.
    if (i < row.size() && row[i].column == columns[i]) {
      (*values)[i] = row[i].value;
      continue;
    }
    auto at = std::find_if(row.begin(), row.end(),
                           [&](const ColumnValue& c) { return c.column == columns[i]; });
    if (at == row.end())
      return Status::Error(Status::kItemNotFound, "No value for column '" + columns[i] + "'.");
    (*values)[i] = at->value;
  }
  // Every column was found, so a longer row carries an extra or repeated column: {a, b, c} against
  // {a, b} fails here. On any failure `values` may already be partly filled.
  if (row.size() != columns.size())
    return Status::Error(Status::kItemNotFound, "The row carries a column that is not written.");
  return Status::Ok();
}

Status RowStatement::Execute(const ColumnValues& row, int64_t* affected) {
  // values_ is reused across executions, so each row costs no new vector.
  Status s = ValuesInOrder(row, parameters_, &values_);
  return s.ok() ? statement_->Execute(values_, affected) : s;
}

Status RowStatement::ExecuteInOrder(const std::vector<Value>& values, int64_t* affected) {
  // Only the count is checked; the values are bound by position, trusting their order.
  if (values.size() != parameters_.size()) {
    return Status::Error(Status::kItemNotFound,
                         "The row has " + std::to_string(values.size()) + " values for " +
                             std::to_string(parameters_.size()) + " columns.");
  }
  return statement_->Execute(values, affected);
}

}  // namespace db
