#pragma once

#include <string>
#include <vector>

#include "db/database.h"

namespace toolkit {

// Creates `new_table` on `target` with the columns of `table` on `source` (names, types and
// nullability from the source's catalog; types translated when the engines differ).
db::Status CreateTableLike(db::Database& source, const std::string& table, db::Database& target,
                           const std::string& new_table);

// Recreates on `target`'s `new_table` every index of `table` on `source`, unique ones unique, under
// the name the target engine allows for a copy.
db::Status CopyIndexes(db::Database& source, const std::string& table, db::Database& target,
                       const std::string& new_table);

}  // namespace toolkit
