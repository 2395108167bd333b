#pragma once

#include <span>
#include <string>
#include <vector>

namespace db {

// How a record holds a column's value; the stores map each to their own type.
enum class ColumnType {
  kText,
  kTextDate,  // a date held as 8-digit text YYYYMMDD
  kInt16,
  kInt32,  // also dates held as the number YYYYMMDD
  kDouble,
  kCurrency,  // money: four decimal places
};

// One column of a table as the program knows it: its name, its type and the value a record takes
// when the column is null or no row was found (numbers only; text defaults to empty).
struct ColumnDef {
  const char* name;
  ColumnType type;
  int default_number = 0;
};

inline std::vector<std::string> NamesOf(std::span<const ColumnDef> columns) {
  std::vector<std::string> names;
  names.reserve(columns.size());
  for (const ColumnDef& column : columns) names.push_back(column.name);
  return names;
}

}  // namespace db
