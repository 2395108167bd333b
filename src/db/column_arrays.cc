/*
 * Collects rows as one PostgreSQL array literal per column and hands them out as text values. Add
 * appends each row's element to every column's array, opening with '{' on the first row, and
 * counts the bytes added. Take closes each array with '}', moves it out and resets both counts for
 * the next batch.
 */
#include "db/column_arrays.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace db {

void AppendArrayElement(const Value& value, std::string* out) {
  if (value.is_null()) {
    out->append("NULL");
  } else if (value.is_int()) {
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value.AsInt()).ptr;
    out->append(buffer, end);
  } else if (value.is_double()) {
    const double number = value.AsDouble();
    // NaN and the infinities are written as NULL.
    if (!std::isfinite(number)) {
      out->append("NULL");
      return;
    }
    // Seventeen significant digits give the double back exactly, as printf's %.17g does.
    char buffer[32];
    auto end =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::general, 17).ptr;
    out->append(buffer, end);
  } else {
    const std::string& text = *value.if_text();
    out->push_back('"');
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      // Only the quote and the backslash are escaped. For a"b, the chunk "a" is copied, then a
      // backslash, and `start` stays on the quote so it goes out with the next chunk: "a\"b".
      if (text[i] == '"' || text[i] == '\\') {
        out->append(text, start, i - start);
        out->push_back('\\');
        start = i;
      }
    }
    out->append(text, start, std::string::npos);
    out->push_back('"');
  }
}

void ColumnArrays::Add(const std::vector<Value>& values) {
  // `values` needs at least one value per column; the arrays all grow by one element per row, so
  // they stay the same length.
  for (size_t i = 0; i < arrays_.size(); ++i) {
    std::string& array = arrays_[i];
    const size_t before = array.size();
    array.push_back(rows_ == 0 ? '{' : ',');
    AppendArrayElement(values[i], &array);
    bytes_ += array.size() - before;
  }
  ++rows_;
}

std::vector<Value> ColumnArrays::Take() {
  std::vector<Value> literals;
  literals.reserve(arrays_.size());
  for (std::string& array : arrays_) {
    // With no rows added, each array becomes "{}", an empty array.
    if (rows_ == 0) array = "{";
    array.push_back('}');
    literals.emplace_back(std::move(array));
    array = std::string();
  }
  rows_ = 0;
  bytes_ = 0;
  return literals;
}

}  // namespace db
