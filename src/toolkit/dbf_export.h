#pragma once

#include <string>

#include "db/database.h"

namespace toolkit {

// Error number when the dBASE file to write exists already (Jet's "table already exists").
inline constexpr int32_t kTableExists = 3010;

// Writes every row of `table` on `source` into a new dBASE III file at `dbf_path` (host path).
// Fields follow the source columns: text → character (the declared width, widened to the longest
// value, at most 254 bytes of CP949), integers → numeric, whole (at least 11 digits), reals →
// numeric with 5 decimals, decimals → numeric of their precision and scale, dates → date, yes/no →
// logical. Names are cut to the 10 CP949 bytes dBASE allows (a number keeps cut names apart). An
// existing file is refused with kTableExists and left as it is; a failed export removes the file it
// began.
db::Status ExportToDbf(db::Database& source, const std::string& table, const std::string& dbf_path);

}  // namespace toolkit
