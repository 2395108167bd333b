#pragma once

#include <ctime>
#include <string>

#include "platform/drive_map.h"

namespace platform {

// Regional short-date and time patterns, kept where Windows 3.x kept them: section "intl", keys
// "sShortDate" and "sTimeFormat" of C:\Windows\win.ini under the drive map.
struct RegionalFormats {
  std::string short_date = "yyyy-MM-dd";
  std::string time_format = "HH:mm:ss";
};

RegionalFormats ReadRegionalFormats(const DriveMap& drives);

// Formats `when` with a Windows date/time pattern: yyyy, yy, MM, M, dd, d, HH, H, hh, h, mm, ss,
// tt (오전/오후); also t (오), ddd/dddd (목/목요일) and MMM (3월). Any other character is copied
// literally; text in single quotes is literal ('' in it is one quote).
std::string FormatDateTime(const std::string& pattern, const std::tm& when);

// Writes sShortDate of section intl in win.ini (the file and its folder are created when missing).
// The result is ignored by callers, as a failed locale call is on Windows.
void SetShortDateFormat(const DriveMap& drives, const std::string& pattern);

// Opens the regional settings for the user: xdg-open on win.ini when a display is present (not
// waited for; the program is expected to end soon after), else a line on stderr that names the
// file to edit.
void OpenRegionalSettings(const DriveMap& drives);

}  // namespace platform
