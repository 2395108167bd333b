#include "db/bulk_loader.h"

#include <algorithm>
#include <utility>

namespace db {

namespace {

// Bytes of JSON collected before a batch is sent.
constexpr size_t kJsonBatchBytes = 2 << 20;

}  // namespace

BulkLoader::BulkLoader(Database& database, std::string table, std::vector<std::string> columns)
    : database_(database), table_(std::move(table)), columns_(std::move(columns)), json_(columns_) {
  const Dialect& d = database_.dialect();
  for (const std::string& column : columns_) {
    column_list_ += (column_list_.empty() ? "" : ", ") + d.Quote(column);
  }
  json_source_ = d.JsonRowsSource(table_);
  rows_per_statement_ =
      std::max<int>(1, d.max_parameters() / static_cast<int>(std::max<size_t>(1, columns_.size())));
}

Status BulkLoader::Add(const ColumnValues& row) {
  Status s = ValuesInOrder(row, columns_, &ordered_);
  return s.ok() ? Add(ordered_) : s;
}

Status BulkLoader::Add(const std::vector<Value>& row) {
  ++rows_;
  if (!json_source_.empty()) {
    json_.Add(row);
    return json_.bytes() >= kJsonBatchBytes ? Flush() : Status::Ok();
  }
  values_.insert(values_.end(), row.begin(), row.end());
  return ++pending_ == rows_per_statement_ ? Flush() : Status::Ok();
}

Status BulkLoader::Flush() {
  const std::string head = "INSERT INTO " + table_ + " (" + column_list_ + ") ";
  if (!json_source_.empty()) {
    if (json_.rows() == 0) return Status::Ok();
    return database_.Execute(head + "SELECT " + column_list_ + " FROM " + json_source_,
                             {json_.Take()});
  }
  if (pending_ == 0) return Status::Ok();
  std::string one = "(?";
  for (size_t i = 1; i < columns_.size(); ++i) one += ", ?";
  one += ")";
  std::string sql = head + "VALUES " + one;
  for (int i = 1; i < pending_; ++i) sql += ", " + one;
  Status s = database_.Execute(sql, values_);
  values_.clear();
  pending_ = 0;
  return s;
}

}  // namespace db
