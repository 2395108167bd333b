#pragma once

#include <string>

#include "db/status.h"
#include "platform/clock.h"

namespace records {

// Dates as the pharmacy's tables hold them: eight digits YYYYMMDD, as text or as a number.
// Members of the records may hold a text date with dashes after a load (YYYY-MM-DD); every write
// removes them. "99991231" is an open end.
inline constexpr char kOpenEnd[] = "99991231";
inline constexpr int kOpenEndDate = 99991231;

// The text with every "-" removed.
std::string RemoveDashes(const std::string& text);
// The text formatted with the pattern "0000-00-00": a number of up to eight digits becomes
// YYYY-MM-DD (zero-padded on the left); empty text stays empty; text that is no number is kept.
std::string Dashed(const std::string& text);
// The number YYYYMMDD of a text date with or without dashes, 0 when it is not a valid calendar
// date.
int DateNumber(const std::string& text);
// True when `yyyymmdd` names a day of the calendar (leap years included).
bool IsCalendarDate(int yyyymmdd);
// The day before a calendar date (20240301 → 20240229); fails with a description when `yyyymmdd`
// is no calendar date.
db::Status DayBefore(int yyyymmdd, int* day_before);
// Today's date as YYYYMMDD text.
std::string Today(const platform::Clock& clock);

}  // namespace records
