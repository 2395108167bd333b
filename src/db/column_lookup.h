#pragma once

#include <string>
#include <vector>

namespace db {

// Index of `name` in `names`: exact match first, then ASCII case-insensitive; -1 when absent.
int FindColumn(const std::vector<std::string>& names, const std::string& name);

}  // namespace db
