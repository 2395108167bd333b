/*
 * Cleans fixed-width setting strings and takes the folder part of Windows paths. For example, "\0
 * ab \0" is stored back as " ab " and "ab" is returned, and "C:\Data\x.mdb" gives "C:\Data".
 */
#include "database/paths.h"

#include <algorithm>

namespace database {

std::string CleanSetting(std::string& setting) {
  setting.erase(std::remove(setting.begin(), setting.end(), '\0'), setting.end());
  const char* kBlanks = " \t\r\n";
  size_t first = setting.find_first_not_of(kBlanks);
  // A setting made only of blanks gives "".
  if (first == std::string::npos) return std::string();
  size_t last = setting.find_last_not_of(kBlanks);
  return setting.substr(first, last - first + 1);
}

std::string FolderOf(const std::string& windows_path) {
  size_t slash = windows_path.rfind('\\');
  return slash == std::string::npos ? std::string() : windows_path.substr(0, slash);
}

}  // namespace database
