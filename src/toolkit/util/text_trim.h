#pragma once

#include <string>

namespace util {

// The text without leading and trailing blanks (spaces and tabs) and NUL characters anywhere, as
// the suite's runtime answers of Windows calls are cleaned.
inline std::string Trim(const std::string& text) {
  std::string clean;
  for (char c : text) {
    if (c != '\0') clean.push_back(c);
  }
  const auto first = clean.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return clean.substr(first, clean.find_last_not_of(" \t") - first + 1);
}

}  // namespace util
