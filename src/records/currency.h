#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "db/value.h"

namespace records {

// Money as the pharmacy's programs hold it: a fixed-point number of ten-thousandths, so two prices
// compare equal exactly when they are the same amount, whatever floating-point form a store
// returned them in.
class Currency {
 public:
  constexpr Currency() = default;
  static constexpr Currency FromUnits(int64_t ten_thousandths) { return Currency(ten_thousandths); }
  // A number rounded to the nearest ten-thousandth.
  static Currency FromDouble(double amount);
  // A stored value: NULL is 0, integers and doubles by value, text by its decimal digits ("12.5",
  // "-3"); text that is no number is 0.
  static Currency FromValue(const db::Value& value);

  int64_t units() const { return units_; }
  double ToDouble() const { return static_cast<double>(units_) / 10000.0; }
  // The value bound for a money column.
  db::Value ToValue() const { return db::Value(ToDouble()); }
  // Plain decimal text without trailing zeros: "120", "12.5", "-0.0001".
  std::string ToText() const;

  friend constexpr bool operator==(Currency, Currency) = default;
  friend constexpr auto operator<=>(Currency, Currency) = default;

 private:
  constexpr explicit Currency(int64_t units) : units_(units) {}
  int64_t units_ = 0;
};

}  // namespace records
