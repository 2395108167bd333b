/*
 * Table-driven checks of the progress helpers: how a percentage is cut, the text and its
 * placement, and the remaining-time estimate built from elapsed time and percent done.
 */
#include "ui/progress_display.h"

#include "ui/remaining_time.h"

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
  // Integer halving of the spare height: (24−14)/2 and (25−14)/2 both give 5.
  EXPECT_EQ(ProgressTextY(24, 14), 5);
  EXPECT_EQ(ProgressTextY(25, 14), 5);
}

// Remaining time is elapsed × (100 − percent) / percent, rounded up to minutes: 120000 ms at 1%
// leaves 11880000 ms, 198 minutes, shown as 3 hours 18 minutes.
TEST(RemainingTime, EstimatesFromThePaceSoFar) {
  const struct {
    long long elapsed_ms;
    int percent;
    const char* text;
  } cases[] = {
      {60'000, 0, ""},                           // nothing to go by yet
      {60'000, 100, ""},                         // done
      {10'000, 50, "남은 시간 1분 미만"},        // 10 s left
      {60'000, 50, "남은 시간 약 1분"},          // exactly a minute
      {61'000, 50, "남은 시간 약 2분"},          // minutes round up
      {60'000, 10, "남은 시간 약 9분"},          // 9 minutes left
      {600'000, 10, "남은 시간 약 1시간 30분"},  // 90 minutes
      {120'000, 1, "남은 시간 약 3시간 18분"},
      {3'600'000, 50, "남은 시간 약 1시간"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RemainingTimeText(c.elapsed_ms, c.percent), c.text)
        << c.elapsed_ms << " " << c.percent;
  }
}

}  // namespace ui
