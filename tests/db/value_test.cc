/*
 * Checks Value's conversions: numbers become plain positional text with no exponent or trailing
 * zeros, text becomes a number from its leading part only, and null, empty text and different
 * numeric types stay unequal.
 */
#include "db/value.h"

#include <gtest/gtest.h>

#include <string>

namespace db {
namespace {

TEST(ValueTest, TextOfNumbers) {
  const struct {
    Value value;
    std::string text;
  } cases[] = {
      {Value(int64_t{20231231}), "20231231"},
      {Value(312.5), "312.5"},
      {Value(48.0), "48"},
      {Value(-2.5), "-2.5"},
      {Value(0.1 + 0.2), "0.3"},
      {Value(1e20), "100000000000000000000"},
      {Value(0.00001), "0.00001"},
      // All 81 digits of the stored value: a 64-character buffer once cut them at 63.
      {Value(1e80),
       "100000000000000000026609864708367276537402401181200809098131977453489758916313088"},
  };
  // 0.1 + 0.2 printing as 0.3 shows rounding in the text, yet 1e80 still prints all 81 digits.
  for (const auto& c : cases) EXPECT_EQ(c.value.AsText(), c.text);
  EXPECT_EQ(Value().AsText("none"), "none");
  EXPECT_EQ(Value("").AsText("none"), "");
}

TEST(ValueTest, NumbersOfTextFollowLeadingNumber) {
  const struct {
    const char* text;
    double number;
  } cases[] = {
      {"123", 123},   {" 1 2 3", 123}, {"12abc", 12},  {"abc", 0}, {"", 0},
      {"-4.5", -4.5}, {"1e3", 1000},   {"3.5.1", 3.5}, {"+7", 7},  {"2-3", 2},
  };
  // Spaces are skipped anywhere and reading stops where no number can continue, so "2-3" gives 2.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(Value(c.text).AsDouble(), c.number) << c.text;
  EXPECT_EQ(Value("20261201").AsInt(), 20261201);
  EXPECT_EQ(Value(2.5).AsInt(), 2);  // half to even, as CLng
  EXPECT_EQ(Value(3.5).AsInt(), 4);
  EXPECT_EQ(Value().AsInt(-1), -1);
  EXPECT_DOUBLE_EQ(Value().AsDouble(1.5), 1.5);
}

TEST(ValueTest, NullEmptyAndTypesDiffer) {
  EXPECT_TRUE(Value().is_null());
  EXPECT_FALSE(Value("").is_null());
  EXPECT_NE(Value(), Value(""));
  // Integer 1 and real 1.0 differ, while int and int64_t give the same Value.
  EXPECT_NE(Value(1), Value(1.0));
  EXPECT_EQ(Value(1), Value(int64_t{1}));
}

}  // namespace
}  // namespace db
