#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "database/delivered_file.h"
#include "db/database.h"

namespace database {

// The checks of a delivered price file that come before anything is written from it. Each tells a
// problem as the pharmacist reads it (the caller puts the file's name before it); empty text means
// none was found. A file that cannot be read is a problem too.

// The tables the update reads: DBF심평원약 with every column of the price master, each declared
// with a type that can hold the master's values, and 고시적용일.
std::string CheckDeliveredTables(DeliveredFile& file);

// True when `text` is eight digits that name a day of the calendar.
bool IsEightDigitDate(const std::string& text);

// Why one delivered row cannot be written soundly, or empty text: a 적용시작일, 적용종료일 or
// 고시적용일 that is given but is no calendar date, an end before the start, a missing 코드 or one
// with other characters than letters and digits, a 표준코드 that is given but is not letters and
// digits of up to 13 characters, a number column holding text that is no number, a price (상한가,
// 저가가산금) below zero or above ten billion won. An empty start,
// end or standard code is allowed: the update procedures have a rule for each.
std::string RowFault(const db::Recordset& row);

// The rows of the delivered DBF심평원약 that RowFault() refuses.
struct ImpossibleRows {
  int64_t rows = 0;                   // rows read
  int64_t count = 0;                  // rows refused
  std::vector<std::string> examples;  // the first few, each naming its row and its fault
};
inline constexpr int kImpossibleRowExamples = 10;

// Reads every delivered row; a read failure is the problem returned.
std::string FindImpossibleRows(DeliveredFile& file, ImpossibleRows* out);

}  // namespace database
