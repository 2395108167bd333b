#pragma once

#include <string>

#include "db/database.h"

namespace toolkit {

// Checks that every text of `table` on `source` fits its column of `target` on `server` (a
// declared length counts characters on both engines). The first value that does not fit fails,
// naming the table, the row (its 상품코드 where the table has one, else its position) and the
// column, so that a move to a server stops before it copies and says what to shorten.
db::Status CheckValuesFit(db::Database& source, const std::string& table, db::Database& server,
                          const std::string& target);

}  // namespace toolkit
