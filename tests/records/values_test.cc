// Money and dates as the records hold them.
#include <gtest/gtest.h>

#include "records/currency.h"
#include "records/yyyymmdd.h"

namespace {

using records::Currency;

// 0.1 + 0.2 is not exactly 0.3 as a double, but both round to 3000 ten-thousandths. -0.00005 is
// half a unit and rounds away from zero to -0.0001, and an empty value is zero.
TEST(CurrencyTest, HoldsTenThousandthsExactly) {
  EXPECT_EQ(Currency::FromDouble(0.1 + 0.2), Currency::FromValue(db::Value("0.3")));
  EXPECT_EQ(Currency::FromValue(db::Value(120)).ToText(), "120");
  EXPECT_EQ(Currency::FromValue(db::Value("12.50")).ToText(), "12.5");
  EXPECT_EQ(Currency::FromValue(db::Value("-0.00005")).ToText(), "-0.0001");
  EXPECT_EQ(Currency::FromValue(db::Value()).units(), 0);
  EXPECT_EQ(Currency::FromValue(db::Value(1234.5678)).units(), 12345678);
}

// Short input is zero-padded, so "123" becomes "0000-01-23". The cases cross month and year ends,
// with 2100 not a leap year and 2000 a leap year.
TEST(DateTest, DashesAndCalendar) {
  EXPECT_EQ(records::Dashed("20240301"), "2024-03-01");
  EXPECT_EQ(records::Dashed(""), "");
  EXPECT_EQ(records::Dashed("123"), "0000-01-23");
  EXPECT_EQ(records::RemoveDashes("2024-03-01"), "20240301");
  const struct {
    int date, before;
  } cases[] = {{20240301, 20240229}, {20230301, 20230228}, {21000301, 21000228},
               {20000301, 20000229}, {20240101, 20231231}, {20241001, 20240930}};
  for (const auto& c : cases) {
    int before = 0;
    ASSERT_TRUE(records::DayBefore(c.date, &before).ok());
    EXPECT_EQ(before, c.before) << c.date;
  }
  int before = 0;
  // Feb 29 of a non-leap year is refused, and DateNumber of an impossible date yields 0.
  EXPECT_FALSE(records::DayBefore(20230229, &before).ok());
  EXPECT_EQ(records::DateNumber("2024-02-30"), 0);
}

}  // namespace
