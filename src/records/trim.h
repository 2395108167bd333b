#pragma once

#include <string>

namespace records {

// The text without leading and trailing blanks (VB's Trim: spaces only).
inline std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace records
