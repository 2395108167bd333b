/*
 * Implements the Money helpers and the report's text forms. Conversions from won and differences
 * saturate at ±kMaxMoney rather than overflow. MoneyText prints the whole won with thousands
 * grouping and up to four trimmed decimals, and MoneyDecimal is the same text with the commas
 * removed.
 */
#include "report/price_changes.h"

#include <cmath>

namespace report {

namespace {

Money Saturated(long double units) {
  if (std::isnan(units)) return 0;
  // NaN becomes 0, and anything past ±kMaxMoney, infinities included, is pinned to the limit
  // before the cast, which could not hold it otherwise.
  if (units >= static_cast<long double>(kMaxMoney)) return kMaxMoney;
  if (units <= -static_cast<long double>(kMaxMoney)) return -kMaxMoney;
  return static_cast<Money>(std::roundl(units));
}

Money Clamped(Money money) {
  return money > kMaxMoney ? kMaxMoney : money < -kMaxMoney ? -kMaxMoney : money;
}

// The decimal digits of `value`.
std::string Digits(unsigned __int128 value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace

Money MoneyFromWon(double won) { return Saturated(static_cast<long double>(won) * 10000); }

Money MoneyDifference(Money old_price, Money new_price, double stock) {
  if (!std::isfinite(stock)) return 0;
  const Money step = Clamped(old_price) - Clamped(new_price);  // within ±2^121: no overflow
  // A whole stock is multiplied exactly; a fractional one through the widest floating point.
  if (stock == std::trunc(stock) && std::fabs(stock) < 9007199254740992.0) {
    Money product = 0;
    if (!__builtin_mul_overflow(step, static_cast<Money>(stock), &product)) return Clamped(product);
  }
  return Saturated(static_cast<long double>(step) * stock);
}

Money AddMoney(Money a, Money b) { return Clamped(Clamped(a) + Clamped(b)); }

double MoneyToWon(Money money) { return static_cast<double>(money) / 10000.0; }

const char* KindName(PriceChange::Kind kind) {
  switch (kind) {
    case PriceChange::Kind::kRaised:
      return "인상";
    case PriceChange::Kind::kCut:
      return "인하";
    case PriceChange::Kind::kOther:
      return "기타";
    case PriceChange::Kind::kAdded:
      return "추가";
    case PriceChange::Kind::kDropped:
      return "삭제";
  }
  return "";
}

std::string MoneyText(Money money) {
  const bool negative = money < 0;
  const unsigned __int128 magnitude =
      negative ? static_cast<unsigned __int128>(-(money + 1)) + 1 : money;
  std::string whole = Digits(magnitude / 10000);
  for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3) whole.insert(at, ",");
  // Adding 10000 and dropping the leading 1 zero-pads the remainder to four digits. For example,
  // remainder 50 gives "0050", which is trimmed to "005", so 1,234.005 is printed.
  std::string fraction = Digits(10000 + static_cast<unsigned>(magnitude % 10000)).substr(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

std::string MoneyDecimal(Money money) {
  std::string text = MoneyText(money);
  std::erase(text, ',');
  return text;
}

}  // namespace report
