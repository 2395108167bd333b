/*
 * Pins the exact texts produced by FileSizeText, ComputeDiskSpaceTexts and PlainNumberText, using
 * worked figures.
 */
#include "toolkit/util/size_texts.h"

#include <gtest/gtest.h>

namespace util {
namespace {

TEST(SizeTextsTest, FileSizeTextKeepsItsExactForms) {
  struct Case {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0B "},
      {100, "100B "},
      {1023, "1023B "},
      {1024, "1KB"},
      {1536, "1.5KB"},
      {2048, "2KB"},
      {1025, "1.001KB"},   // 1.0009765625 rounds up to four decimals
      {1056, "1.0312KB"},  // 1.03125: a half, kept at the even 2
      {1120, "1.0938KB"},  // 1.09375: a half, raised to the even 8
      {5ull << 40, "5368709120KB"},
  };
  for (const Case& c : cases) EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;
}

TEST(SizeTextsTest, DiskSpaceTextsFollowTheirTwoBranches) {
  DiskFigures fat16;
  fat16.cluster_bytes = 32768;
  fat16.total_clusters = 65526;
  fat16.free_clusters = 32763;
  // This follows the cluster branch. 32768 × 65526 / 1048576 = 2047.6875, and 32768 × 32763 /
  // 1048576 = 1023.84375.
  const DiskSpaceTexts full = ComputeDiskSpaceTexts(fat16);
  EXPECT_EQ(full.total, "2047.6875");
  EXPECT_EQ(full.second, "1023.84375");
  EXPECT_EQ(full.third, "0");

  DiskFigures large;
  large.cluster_bytes = 4096;
  large.total_clusters = 1000;
  large.total_bytes = 102400000;  // / 10000 x 10.000001 / 1024 = 100.00001
  large.total_free_bytes = 0;
  // Cluster figures alone would give 4096 × 1000 / 1048576 = 3.90625. The result of 100.00001
  // therefore shows the total_bytes branch was taken.
  const DiskSpaceTexts bytes = ComputeDiskSpaceTexts(large);
  EXPECT_EQ(bytes.total, "100.00001");
  EXPECT_EQ(bytes.second, "0");
  EXPECT_EQ(bytes.third, "0");
}

TEST(SizeTextsTest, PlainNumberTextNeverUsesAnExponent) {
  EXPECT_EQ(PlainNumberText(0), "0");
  EXPECT_EQ(PlainNumberText(1.5), "1.5");
  // 1e16 prints all of its digits, and 0.0000125 stays in decimal form.
  EXPECT_EQ(PlainNumberText(1e16), "10000000000000000");
  EXPECT_EQ(PlainNumberText(0.0000125), "0.0000125");
}

}  // namespace
}  // namespace util
