#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "db/value.h"

namespace db {

// Rows collected column by column as PostgreSQL array literals ({1,NULL,"text"}), one bound
// parameter per column, to be unpacked side by side by unnest(). Without the column names of a
// JSON object per row, the text is a third of the size, and the server parses each value once with
// its column's input function, as COPY does.
class ColumnArrays {
 public:
  explicit ColumnArrays(size_t columns) : arrays_(columns) {}

  void Add(const std::vector<Value>& values);
  size_t rows() const { return rows_; }
  size_t bytes() const { return bytes_; }
  // One array literal per column; the collection starts empty again.
  std::vector<Value> Take();

 private:
  std::vector<std::string> arrays_;
  size_t rows_ = 0;
  size_t bytes_ = 0;
};

// `value` as an element of an array literal: NULL, a number, or a quoted text.
void AppendArrayElement(const Value& value, std::string* out);

}  // namespace db
