#pragma once

#include <string>

#include "db/database.h"
#include "update/price_row.h"

namespace update::cascade {

// Where a price row's period stands against the notice date, and against the period its product
// holds. Dates are texts compared byte by byte (YYYYMMDD); a row without a start date starts on the
// notice date.
bool Current(const PriceRow& r, const std::string& notice);
bool SamePeriod(const PriceRow& r);
bool Future(const PriceRow& r, const std::string& notice);
bool Past(const PriceRow& r, const std::string& notice);

// The same four tests as conditions over a selection row whose master columns 적용시작일 and
// 적용종료일 and joined 기준일자2 are named as they are, unqualified; `notice` is an expression
// of the notice date as text. Each holds exactly where its function above returns true for the row
// the synchronisation reads.
struct Conditions {
  std::string current, same_period, future, past;
};
Conditions InSql(const db::Dialect& d, const std::string& notice);

}  // namespace update::cascade
