#include "db/value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace db {

namespace {

// Val(): the leading number of a text. Blanks, tabs and line feeds anywhere are skipped, parsing
// stops at the first character that cannot continue a number; no number gives 0.
double LeadingNumber(const std::string& text) {
  std::string digits;
  bool seen_digit = false, seen_point = false, seen_exponent = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c >= '0' && c <= '9') {
      seen_digit = true;
    } else if ((c == '+' || c == '-') && (digits.empty() || digits.back() == 'e')) {
    } else if (c == '.' && !seen_point && !seen_exponent) {
      seen_point = true;
    } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && seen_digit && !seen_exponent) {
      seen_exponent = true;
      c = 'e';
    } else {
      break;
    }
    digits.push_back(c);
  }
  if (!seen_digit) return 0;
  return std::strtod(digits.c_str(), nullptr);
}

int64_t ToInt64(double d) {
  // CLng-like: rounds half to even; out-of-range values saturate.
  double r = std::nearbyint(d);
  if (std::isnan(r)) return 0;
  if (r >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
  if (r <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

std::string DoubleText(double d) {
  if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
    return std::to_string(static_cast<int64_t>(d));
  }
  // printf's %.15g, and %.15f where that takes an exponent; room for the widest fixed form.
  char buffer[400];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::general, 15);
  std::string text(buffer, written.ptr);
  if (text.find('e') == std::string::npos) return text;
  // Plain decimal form without an exponent, trailing zeros removed.
  written = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed, 15);
  text.assign(buffer, written.ptr);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

}  // namespace

std::string Value::AsText(const std::string& if_null) const {
  if (const auto* s = std::get_if<std::string>(&v_)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v_)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v_)) return DoubleText(*d);
  return if_null;
}

int64_t Value::AsInt(int64_t if_null) const {
  if (const auto* i = std::get_if<int64_t>(&v_)) return *i;
  if (const auto* d = std::get_if<double>(&v_)) return ToInt64(*d);
  if (const auto* s = std::get_if<std::string>(&v_)) return ToInt64(LeadingNumber(*s));
  return if_null;
}

double Value::AsDouble(double if_null) const {
  if (const auto* d = std::get_if<double>(&v_)) return *d;
  if (const auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  if (const auto* s = std::get_if<std::string>(&v_)) return LeadingNumber(*s);
  return if_null;
}

}  // namespace db
