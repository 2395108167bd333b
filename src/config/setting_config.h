#pragma once

#include <cstdint>
#include <string>

#include "config/settings.h"
#include "config/settings_file.h"
#include "report/error_reporter.h"

namespace config {

// What the loader found: the settings file as it was before loading, and whether the defaults were
// written into a file that was missing (false when its folder could not take one).
struct SettingsLoad {
  SettingsFileCheck file;
  bool defaults_created = false;
};

// Loads every key of the system settings file (at `ini_host_path`) into `settings`, with
// the widths and defaults of the suite; when the file names no main database, writes the defaults
// back (the current run keeps what it read). A settings file that is there but cannot be read as
// one (a link that points nowhere or in a loop, a folder, a pipe, an unreadable or oversized file)
// gives the defaults and is never written: the caller tells the result. An unexpected failure is
// reported under the tag "modDefine:Setting_Config" and loading stops there; start-up then goes on
// with what was loaded. Folder defaults are made from `program_folder` (Windows form).
SettingsLoad Setting_Config(const std::string& ini_host_path, const std::string& program_folder,
                            Settings& settings, report::ErrorReporter& errors);

// The suite's base folder: the program folder upper-cased, every "\SUBPRG" removed.
std::string BaseFolder(const std::string& program_folder);

// The numeric value of a setting's text as the suite reads it: leading blanks skipped, an optional
// sign, then digits (blanks between them ignored); 0 when there is no leading number.
int32_t LeadingNumber(const std::string& text);

}  // namespace config
