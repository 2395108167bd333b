#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"

namespace toolkit {

// The row count and an order-free checksum of a table's rows over `columns`, comparable between
// engines: each value is taken as text (a number in plain decimal form, integral numbers without
// a fraction and others to four places, since money is REAL in the embedded store and
// NUMERIC(19,4) on a server; NULL distinct from every text), each row hashed (64-bit FNV-1a) and
// the hashes summed.
struct TableSum {
  int64_t rows = 0;
  uint64_t sum = 0;
  bool operator==(const TableSum& other) const = default;
};

db::Status SumTable(db::Database& database, const std::string& table,
                    const std::vector<std::string>& columns, TableSum* out);

// The text a value is hashed as (see TableSum).
std::string ComparableText(const db::Value& value);

}  // namespace toolkit
