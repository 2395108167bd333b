/*
 * Computes the engine-independent checksum of TableSum. Every selected row is read through a
 * recordset, and each field becomes comparable text that is fed into one 64-bit FNV-1a hash per
 * row, with a separator after each field. The row hashes are added with wrapping unsigned
 * arithmetic, so the sum does not depend on row order.
 */
#include "toolkit/table_checksum.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "db/column_values.h"

namespace toolkit {

namespace {

constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

void Hash(uint64_t* hash, const std::string& bytes) {
  for (unsigned char c : bytes) {
    *hash ^= c;
    *hash *= kFnvPrime;
  }
}

std::string NumberText(double number) {
  // Rounding to four places first lets close values agree: 12.50004 becomes 125000.4, rounds to
  // 125000, is 12.5 again, and prints as "12.5000".
  const double rounded = std::round(number * 10000.0) / 10000.0;
  char text[64];
  // A whole value below 1e15 prints without a fraction, so REAL 3.0 gives "3", the same text that
  // to_string gives INTEGER 3.
  if (rounded == std::floor(rounded) && std::fabs(rounded) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", rounded);
  } else {
    std::snprintf(text, sizeof text, "%.4f", rounded);
  }
  return text;
}

}  // namespace

std::string ComparableText(const db::Value& value) {
  // NULL hashes as a two-byte marker starting with 0x01, so it differs from empty text and from
  // the text "N".
  if (value.is_null()) return std::string("\x01N", 2);
  if (value.is_int()) return std::to_string(value.AsInt());
  if (value.is_double()) return NumberText(value.AsDouble());
  return value.AsText();
}

db::Status SumTable(db::Database& database, const std::string& table,
                    const std::vector<std::string>& columns, TableSum* out) {
  const db::Dialect& dialect = database.dialect();
  std::unique_ptr<db::Recordset> rows;
  db::Status status = database.Query(
      "SELECT " + db::QuotedList(dialect, columns) + " FROM " + dialect.Quote(table), &rows);
  if (!status.ok()) return status;
  TableSum sum;
  // The status of MoveNext is checked at the top of the next pass, and a failure that arrives
  // together with eof is caught after the loop.
  for (; !rows->eof(); status = rows->MoveNext()) {
    if (!status.ok()) return status;
    uint64_t hash = kFnvOffset;
    for (int i = 0; i < rows->column_count(); ++i) {
      Hash(&hash, ComparableText(rows->field(i)));
      // The separator keeps the row ("ab","c") from hashing like ("a","bc").
      Hash(&hash, std::string("\x1f", 1));
    }
    sum.sum += hash;
    ++sum.rows;
  }
  if (!status.ok()) return status;
  *out = sum;
  return db::Status::Ok();
}

}  // namespace toolkit
