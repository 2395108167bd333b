#pragma once

#include <string>

namespace database {

// Removes every NUL character from a fixed-width setting, stores the result back into it and
// returns a trimmed copy (blanks, tabs and line ends at either end removed).
std::string CleanSetting(std::string& setting);

// Everything before the last backslash of a Windows path; "" when it has none.
std::string FolderOf(const std::string& windows_path);

}  // namespace database
