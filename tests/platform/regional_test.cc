/*
 * Tests the regional helpers: FormatDateTime turns a Windows-style pattern and a broken-down UTC
 * time into text, and ReadRegionalFormats, SetShortDateFormat and OpenRegionalSettings read, write
 * and point at the WIN.INI found through a SuiteTree's drive mapping. Each test builds its own
 * tree, so the INI file starts absent. When it is missing, defaults come back. A short-date write
 * either edits an existing [Intl] section in place or creates win.ini holding a single [intl]
 * section.
 */
#include "platform/regional.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ini_file.h"
#include "support/suite_tree.h"

namespace platform {
namespace {

// Builds a UTC wall-clock time. timegm normalises the fields and gmtime_r refills them, so tm_wday
// is set for the dddd pattern; At(2024, 3, 7, ...) yields a Thursday.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  std::time_t stamp = timegm(&t);
  gmtime_r(&stamp, &t);  // fills in the weekday
  return t;
}

// The pattern is streamed on failure so a mismatch names its case. The midnight cases check the
// 12-hour clock's 12 under tt hh, zero hours under HH, and the zero-padded two-digit year 09.
TEST(FormatDateTimeTest, WindowsPatterns) {
  const std::tm afternoon = At(2024, 3, 7, 14, 5, 9);
  const std::tm midnight = At(2009, 12, 31, 0, 0, 0);
  struct Case {
    const char* pattern;
    const std::tm& when;
    const char* expected;
  } cases[] = {
      {"yyyy-MM-dd", afternoon, "2024-03-07"},
      {"yyyy.MM.dd", afternoon, "2024.03.07"},
      {"yy/M/d", afternoon, "24/3/7"},
      {"HH:mm:ss", afternoon, "14:05:09"},
      {"H:m:s", afternoon, "14:5:9"},
      {"tt h:mm:ss", afternoon, "오후 2:05:09"},
      {"tt hh:mm:ss", midnight, "오전 12:00:00"},
      {"HH:mm:ss", midnight, "00:00:00"},
      {"yy-MM-dd", midnight, "09-12-31"},
      {"yyyy'년 'M'월 'd'일'", afternoon, "2024년 3월 7일"},
      {"'It''s' HH", afternoon, "It's 14"},
      {"dddd", afternoon, "목요일"},
      {"yyMMddHHmmss", afternoon, "240307140509"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, c.when), c.expected) << c.pattern;
}

TEST(RegionalTest, ReadsAndWritesWinIni) {
  testing_support::SuiteTree tree;
  // With no WIN.INI in the tree, the defaults yyyy-MM-dd and HH:mm:ss are returned.
  RegionalFormats defaults = ReadRegionalFormats(tree.drives());
  EXPECT_EQ(defaults.short_date, "yyyy-MM-dd");
  EXPECT_EQ(defaults.time_format, "HH:mm:ss");

  // CRLF line ends and an unrelated [fonts] section come first, so the rewrite below can be
  // compared byte for byte.
  tree.WriteFile("C:\\WINDOWS\\WIN.INI",
                 "[fonts]\r\n[Intl]\r\nsShortDate=yyyy.MM.dd\r\n"
                 "sTimeFormat=tt h:mm:ss\r\n");
  RegionalFormats formats = ReadRegionalFormats(tree.drives());
  EXPECT_EQ(formats.short_date, "yyyy.MM.dd");
  EXPECT_EQ(formats.time_format, "tt h:mm:ss");

  // Only the sShortDate value changes; the other section, the key order and the CRLF ends all
  // stay.
  SetShortDateFormat(tree.drives(), "yyyy-MM-dd");
  EXPECT_EQ(tree.ReadFile("C:\\WINDOWS\\WIN.INI"),
            "[fonts]\r\n[Intl]\r\nsShortDate=yyyy-MM-dd\r\nsTimeFormat=tt h:mm:ss\r\n");
}

TEST(RegionalTest, ShortDateCorrectionCreatesWinIni) {
  testing_support::SuiteTree tree;
  // With no file at all, the write creates one holding only the section header and the one key.
  SetShortDateFormat(tree.drives(), "yyyy-MM-dd");
  EXPECT_EQ(tree.ReadFile("C:\\Windows\\win.ini"), "[intl]\r\nsShortDate=yyyy-MM-dd\r\n");
}

TEST(RegionalTest, WithoutDisplayNamesTheFileOnStderr) {
  testing_support::SuiteTree tree;
  // Both display variables are cleared, so OpenRegionalSettings prints the host path of win.ini to
  // stderr instead of opening anything.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  ::testing::internal::CaptureStderr();
  OpenRegionalSettings(tree.drives());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "지역 설정 파일을 편집하십시오: " + tree.Host("C:\\Windows\\win.ini") + "\n");
}

}  // namespace
}  // namespace platform
