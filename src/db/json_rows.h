#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "db/value.h"

namespace db {

// Rows collected as one JSON array of objects, to be sent as a single bound parameter and
// unpacked by PostgreSQL's json_populate_recordset. Binding many rows this way costs the server a
// fraction of binding one parameter per value.
class JsonRows {
 public:
  // `keys` are the column names, in the order Add() receives the values.
  explicit JsonRows(std::vector<std::string> keys);

  void Add(const std::vector<Value>& values, size_t first = 0);
  size_t rows() const { return rows_; }
  size_t bytes() const { return text_.size(); }
  // The array so far; the collection starts empty again.
  std::string Take();

 private:
  std::vector<std::string> keys_;  // JSON-encoded, with the colon
  std::string text_;
  size_t rows_ = 0;
};

// `value` as a JSON value: null, a number or a string.
void AppendJson(const Value& value, std::string* out);

}  // namespace db
