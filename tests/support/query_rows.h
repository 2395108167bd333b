#pragma once

#include <string>
#include <vector>

#include "db/database.h"

namespace testing_support {

// The rows of a query as tab-joined texts, NULL as "NULL"; a failing query fails the test.
std::vector<std::string> QueryRows(db::Database& database, const std::string& sql);

}  // namespace testing_support
