#include "ui/progress_display.h"

#include <gtest/gtest.h>

namespace ui {

TEST(ProgressDisplay, CutsToTheFirstFourDigits) {
  const struct {
    int in, out;
  } cases[] = {{0, 0},        {45, 45},       {100, 100}, {9999, 9999},
               {12345, 1234}, {100000, 1000}, {-5, -5},   {-12345, -123}};
  for (const auto& c : cases) EXPECT_EQ(CutPercentage(c.in), c.out) << c.in;
}

TEST(ProgressDisplay, TextAndPlacement) {
  EXPECT_EQ(ProgressText(45, ""), "45%");
  EXPECT_EQ(ProgressText(45, "상품"), "상품(45%)");
  EXPECT_EQ(ProgressText(100, ""), "100%");
  // 50 minus half the width, minus 3 bare or 10 with a caption.
  EXPECT_DOUBLE_EQ(ProgressTextX(10, false), 42);
  EXPECT_DOUBLE_EQ(ProgressTextX(10, true), 35);
  EXPECT_EQ(ProgressTextY(24, 14), 5);
  EXPECT_EQ(ProgressTextY(25, 14), 5);
}

}  // namespace ui
