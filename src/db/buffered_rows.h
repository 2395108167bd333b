#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"

namespace db {

// Up to a given number of rows of a query, read at once and held in memory, so that the query's
// cursor is closed while they are worked through. An open cursor keeps its connection reading,
// and on SQLite in write-ahead mode a connection that stays reading holds the log of every file it
// has attached from being copied back into its file.
class BufferedRows : public Recordset {
 public:
  // Reads the rows of `source` from its current one, at most `limit`; `source` is left after the
  // last row read. A failure while reading is kept in status().
  BufferedRows(Recordset& source, int64_t limit);

  const Status& status() const { return status_; }

  bool eof() const override { return next_ > rows_; }
  Status MoveNext() override;
  int column_count() const override { return static_cast<int>(names_.size()); }
  const std::string& column_name(int index) const override { return names_.at(index); }
  int column_index(const std::string& name) const override;
  const Value& field(int index) const override;

 private:
  std::vector<std::string> names_;
  std::vector<Value> values_;  // row after row, column_count() values each
  int64_t rows_ = 0;
  int64_t next_ = 1;  // the current row, from 1; past the last at the end
  Status status_;
};

}  // namespace db
