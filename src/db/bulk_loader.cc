#include "db/bulk_loader.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace db {

namespace {

// Bytes of array text collected before a batch is sent. A batch is held several times over while
// it is sent (the text, its UTF-16 form, the driver's copy): 2 MB keeps that near 12 MB and costs
// the server no more time than larger batches.
constexpr size_t kArrayBatchBytes = 2 << 20;

}  // namespace

BulkLoader::BulkLoader(Database& database, std::string table, std::vector<std::string> columns,
                       Sending sending)
    : database_(database),
      table_(std::move(table)),
      columns_(std::move(columns)),
      columns_arrays_(columns_.size()),
      sending_(sending) {
  const Dialect& d = database_.dialect();
  for (const std::string& column : columns_) {
    column_list_ += (column_list_.empty() ? "" : ", ") + d.Quote(column);
  }
  arrays_ = d.takes_column_arrays();
  rows_per_statement_ =
      std::max<int>(1, d.max_parameters() / static_cast<int>(std::max<size_t>(1, columns_.size())));
}

BulkLoader::~BulkLoader() { WaitForSending(); }

Status BulkLoader::WaitForSending() { return in_flight_.valid() ? in_flight_.get() : Status::Ok(); }

Status BulkLoader::Add(const ColumnValues& row) {
  Status s = ValuesInOrder(row, columns_, &ordered_);
  return s.ok() ? Add(ordered_) : s;
}

Status BulkLoader::Add(const std::vector<Value>& row) {
  ++rows_;
  if (arrays_) {
    columns_arrays_.Add(row);
    return columns_arrays_.bytes() >= kArrayBatchBytes ? FlushArrays() : Status::Ok();
  }
  values_.insert(values_.end(), row.begin(), row.end());
  return ++pending_ == rows_per_statement_ ? Flush() : Status::Ok();
}

// The type of each column, without its length or precision: the insert itself applies those of
// the table, so a value too long fails as it would in a VALUES statement.
Status BulkLoader::LookUpTypes() {
  std::vector<TypedColumn> all;
  Status s = ColumnTypes(database_, table_, &all);
  if (!s.ok()) return s;
  types_.clear();
  for (const std::string& column : columns_) {
    auto found = std::find_if(all.begin(), all.end(),
                              [&column](const TypedColumn& c) { return c.name == column; });
    if (found == all.end()) {
      return Status::Error(Status::kItemNotFound, table_ + ": no column " + column, "BulkLoader");
    }
    types_.push_back(found->type);
  }
  return Status::Ok();
}

Status BulkLoader::FlushArrays() {
  if (columns_arrays_.rows() == 0) return Status::Ok();
  // The connection is the sending thread's until its batch is stored.
  Status s = WaitForSending();
  if (s.ok() && types_.empty()) s = LookUpTypes();
  if (!s.ok()) return s;
  std::string sql = "INSERT INTO " + table_ + " (" + column_list_ + ") SELECT " +
                    database_.dialect().ColumnArraysSelectList(types_);
  if (sending_ == Sending::kInTurn) return database_.Execute(sql, columns_arrays_.Take());
  in_flight_ =
      std::async(std::launch::async, [this, sql = std::move(sql), arrays = columns_arrays_.Take()] {
        return database_.Execute(sql, arrays);
      });
  return Status::Ok();
}

std::string BulkLoader::RowsStatement(int rows) const {
  std::string one = "(?";
  for (size_t i = 1; i < columns_.size(); ++i) one += ", ?";
  one += ")";
  std::string sql = "INSERT INTO " + table_ + " (" + column_list_ + ") VALUES " + one;
  for (int i = 1; i < rows; ++i) sql += ", " + one;
  return sql;
}

Status BulkLoader::Flush() {
  if (arrays_) {
    Status s = FlushArrays();
    Status sent = WaitForSending();
    return s.ok() ? sent : s;
  }
  if (pending_ == 0) return Status::Ok();
  Status s;
  if (pending_ < rows_per_statement_) {
    s = database_.Execute(RowsStatement(pending_), values_);
  } else {
    // Compiling a statement of some thousand parameters costs more than running it: every full
    // batch runs the one compiled for the first.
    if (!full_batch_) s = database_.Prepare(RowsStatement(pending_), &full_batch_);
    if (s.ok()) s = full_batch_->Execute(values_);
  }
  values_.clear();
  pending_ = 0;
  return s;
}

}  // namespace db
