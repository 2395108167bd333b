/*
 * Checks and converts pharmacy dates held as eight-digit YYYYMMDD text or numbers. The calendar
 * check rejects impossible days, and the day-before step crosses month and year ends.
 */
#include "records/yyyymmdd.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace records {

namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(),
                                      [](unsigned char ch) { return std::isdigit(ch) != 0; });
}

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Callers must pass a month from 1 to 12; IsCalendarDate checks this before calling.
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::string RemoveDashes(const std::string& text) {
  std::string out = text;
  out.erase(std::remove(out.begin(), out.end(), '-'), out.end());
  return out;
}

std::string Dashed(const std::string& text) {
  if (!AllDigits(text)) return text;
  // Leading zeros are dropped and the digits padded back to eight, so "00000000" becomes
  // "0000-00-00"; with more than eight digits, the extra digits stay in the year part.
  std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
  if (digits.size() < 8) digits.insert(0, 8 - digits.size(), '0');
  const size_t n = digits.size();
  return digits.substr(0, n - 4) + "-" + digits.substr(n - 4, 2) + "-" + digits.substr(n - 2);
}

bool IsCalendarDate(int yyyymmdd) {
  const int year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
  // The year floor of 100 rejects numbers below 1000000.
  return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

int DateNumber(const std::string& text) {
  std::string digits = RemoveDashes(text);
  if (digits.size() != 8 || !AllDigits(digits)) return 0;
  int number = std::stoi(digits);
  return IsCalendarDate(number) ? number : 0;
}

db::Status DayBefore(int yyyymmdd, int* day_before) {
  if (!IsCalendarDate(yyyymmdd)) {
    return db::Status::Error(13, "Type mismatch: " + std::to_string(yyyymmdd) + " is no date");
  }
  int year = yyyymmdd / 10000, month = yyyymmdd / 100 % 100, day = yyyymmdd % 100;
  // Day 1 steps back to the last day of the previous month, and in January to December of the year
  // before: 20240101 gives 20231231.
  if (--day == 0) {
    if (--month == 0) {
      month = 12;
      --year;
    }
    day = DaysInMonth(year, month);
  }
  *day_before = year * 10000 + month * 100 + day;
  return db::Status::Ok();
}

std::string Today(const platform::Clock& clock) {
  const std::tm now = clock.Now();
  char text[16];
  // Each field is reduced modulo its width, so the text stays at eight digits.
  std::snprintf(text, sizeof text, "%04d%02d%02d", (now.tm_year + 1900) % 10000,
                (now.tm_mon + 1) % 100, now.tm_mday % 100);
  return text;
}

}  // namespace records
