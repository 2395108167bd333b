/*
 * Reads and writes the regional date and time patterns in the mapped win.ini, renders a time with
 * such a pattern, and hands the file to the desktop for editing. ReadRegionalFormats and
 * SetShortDateFormat both find the file through WinIniPath; on an empty host path the first
 * returns the defaults and the second does nothing. FormatDateTime splits a pattern into quoted
 * literals and runs of one repeated letter, and FormatRun turns each run into text.
 * OpenRegionalSettings starts xdg-open only when a display variable is set and the program is on
 * PATH; otherwise it prints the path.
 */
#include "platform/regional.h"

#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "platform/ini_file.h"

// The process environment, passed to posix_spawnp so that xdg-open inherits this program's
// variables.
extern char** environ;

namespace platform {

namespace {

constexpr char kWinIni[] = "C:\\Windows\\win.ini";
constexpr std::size_t kLocaleBuffer = 80;  // the longest locale text Windows keeps

// Pads on the left with zeros but never cuts: Number(5, 2) is "05", and Number(2024, 2) stays
// "2024".
std::string Number(int value, std::size_t width) {
  std::string digits = std::to_string(value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

// Text of one run of the same pattern letter (`count` letters long); nothing when the letter is
// not a pattern letter.
std::optional<std::string> FormatRun(char letter, std::size_t count, const std::tm& when) {
  static const char* const kDays[] = {"일", "월", "화", "수", "목", "금", "토"};
  const int year = when.tm_year + 1900;
  const bool afternoon = when.tm_hour >= 12;
  // The run length picks the form. For example, year 2005 gives "5" for y, "05" for yy and "2005"
  // for yyy or yyyy.
  switch (letter) {
    case 'y':
      if (count >= 3) return Number(year, 4);
      return Number(year % 100, count);
    case 'M':
      if (count >= 3) return std::to_string(when.tm_mon + 1) + "월";
      return Number(when.tm_mon + 1, count);
    case 'd':
      // tm_wday % 7 keeps the index inside the seven-entry day table.
      if (count == 3) return std::string(kDays[when.tm_wday % 7]);
      if (count >= 4) return std::string(kDays[when.tm_wday % 7]) + "요일";
      return Number(when.tm_mday, count);
    case 'H':
      // Widths are capped at two, so HHH at 9 o'clock still gives "09".
      return Number(when.tm_hour, std::min<std::size_t>(count, 2));
    case 'h':
      // Midnight and noon show as 12, and 13 o'clock as 1.
      return Number(when.tm_hour % 12 == 0 ? 12 : when.tm_hour % 12,
                    std::min<std::size_t>(count, 2));
    case 'm':
      return Number(when.tm_min, std::min<std::size_t>(count, 2));
    case 's':
      return Number(when.tm_sec, std::min<std::size_t>(count, 2));
    case 't':
      // A single t ignores the hour; only tt or longer tells morning from afternoon.
      if (count == 1) return std::string("오");
      return std::string(afternoon ? "오후" : "오전");
    default:
      return std::nullopt;
  }
}

std::string WinIniPath(const DriveMap& drives) { return drives.ToHost(kWinIni); }

// Looks for an executable `program` in each PATH entry, splitting PATH at colons.
bool InPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string dirs = path;
  std::size_t pos = 0;
  // The <= lets the part after the last colon be checked. When no colon remains, colon becomes
  // size and pos ends at size + 1, which ends the loop.
  while (pos <= dirs.size()) {
    std::size_t colon = dirs.find(':', pos);
    if (colon == std::string::npos) colon = dirs.size();
    std::string dir = dirs.substr(pos, colon - pos);
    // Empty entries, as in "/usr/bin::/bin" or a trailing colon, are skipped rather than read as
    // the current folder.
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    pos = colon + 1;
  }
  return false;
}

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

RegionalFormats ReadRegionalFormats(const DriveMap& drives) {
  RegionalFormats formats;
  std::string path = WinIniPath(drives);
  // Without a mapped path the compiled-in defaults are returned. Each read passes the current
  // default, so a missing key leaves it unchanged.
  if (path.empty()) return formats;
  formats.short_date =
      ReadProfileString("intl", "sShortDate", formats.short_date, kLocaleBuffer, path);
  formats.time_format =
      ReadProfileString("intl", "sTimeFormat", formats.time_format, kLocaleBuffer, path);
  return formats;
}

// Each character is read only once. A quote opens a literal; any other character starts a run of
// identical characters, which FormatRun renders.
std::string FormatDateTime(const std::string& pattern, const std::tm& when) {
  std::string out;
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i];
    // An unclosed quote copies the rest of the pattern literally. For example, "HH'시" at 9:00
    // gives "09시".
    if (c == '\'') {
      // Quoted literal; '' inside it stands for one quote.
      ++i;
      while (i < pattern.size()) {
        if (pattern[i] == '\'') {
          if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
            out += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += pattern[i++];
      }
      continue;
    }
    std::size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    std::optional<std::string> text = FormatRun(c, run, when);
    // An unknown run is copied unchanged, so separators such as "-" or "/" pass through.
    out += text ? *text : pattern.substr(i, run);
    i += run;
  }
  return out;
}

void SetShortDateFormat(const DriveMap& drives, const std::string& pattern) {
  std::string path = WinIniPath(drives);
  if (path.empty()) return;
  std::error_code ignored;
  // The folder creation's error is ignored; the write is attempted anyway.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  WriteProfileString("intl", "sShortDate", pattern, path);
}

void OpenRegionalSettings(const DriveMap& drives) {
  std::string path = WinIniPath(drives);
  if (HasDisplay() && InPath("xdg-open")) {
    // posix_spawnp takes the program from PATH; no shell sees the file name.
    char program[] = "xdg-open";
    // posix_spawnp wants mutable char* arguments, so the path is copied into a string whose buffer
    // can be passed.
    std::string argument = path;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child;
    // The child is not waited for. A failed spawn falls through to the stderr message.
    if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) == 0) return;
  }
  std::cerr << "지역 설정 파일을 편집하십시오: " << path << std::endl;
}

}  // namespace platform
