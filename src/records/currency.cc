/*
 * Fixed-point money in ten-thousandths of a unit. Values from the database go through FromValue:
 * integers are scaled exactly, doubles are rounded, and text goes through an exact decimal parse.
 * ToText writes the units back as the shortest decimal.
 */
#include "records/currency.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace records {

namespace {

constexpr int64_t kScale = 10000;

// Exact parse of decimal text into ten-thousandths; digits past the fourth decimal round half away
// from zero.
Currency ParseText(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t whole = 0;
  bool any = false;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, any = true)
    whole = whole * 10 + (text[i] - '0');
  int64_t fraction = 0;
  int digits = 0;
  bool round_up = false;
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      any = true;
      if (digits < 4) {
        fraction = fraction * 10 + (text[i] - '0');
        ++digits;
      } else if (digits++ == 4) {
        round_up = text[i] >= '5';
      }
    }
  }
  // Text with no digit at all, such as "abc" or "-", is zero.
  if (!any) return Currency();
  // Pads short fractions: "12.5" has fraction 5 with one digit, which becomes 5000, so the total
  // is 125000 units.
  for (int d = std::min(digits, 4); d < 4; ++d) fraction *= 10;
  int64_t units = whole * kScale + fraction + (round_up ? 1 : 0);
  // The sign is applied after rounding, so halves round away from zero: "-0.00005" gives -1.
  return Currency::FromUnits(negative ? -units : units);
}

}  // namespace

Currency Currency::FromDouble(double amount) {
  // llround rounds halves away from zero: 12.5 gives 125000.
  return Currency(static_cast<int64_t>(std::llround(amount * kScale)));
}

Currency Currency::FromValue(const db::Value& value) {
  if (value.is_null()) return Currency();
  if (value.is_int()) return Currency(value.AsInt() * kScale);
  if (value.is_double()) return FromDouble(value.AsDouble());
  return ParseText(value.AsText());
}

std::string Currency::ToText() const {
  const bool negative = units_ < 0;
  const uint64_t magnitude =
      negative ? static_cast<uint64_t>(-(units_ + 1)) + 1 : static_cast<uint64_t>(units_);
  std::string text = std::to_string(magnitude / kScale);
  uint64_t fraction = magnitude % kScale;
  if (fraction != 0) {
    // Adding kScale zero-pads to four digits: 5 becomes 10005, then "0005". The loop then strips
    // trailing zeros, so 5000 gives "5".
    std::string digits = std::to_string(fraction + kScale).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return negative ? "-" + text : text;
}

}  // namespace records
