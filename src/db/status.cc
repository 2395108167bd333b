/*
 * Renders a status as text, for example "Error 3078 (SQLite): no such table".
 */
#include "db/status.h"

namespace db {

std::string Status::ToString() const {
  if (ok_) return "OK";
  std::string text = "Error " + std::to_string(number_);
  if (!source_.empty()) text += " (" + source_ + ")";
  return text + ": " + description_;
}

}  // namespace db
