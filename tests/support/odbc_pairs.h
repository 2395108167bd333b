#pragma once

#include <map>
#include <string>

namespace testing_support {

// The key=value pairs of an ODBC connection string, keys in lower case, braces removed.
std::map<std::string, std::string> OdbcPairs(const std::string& text);

}  // namespace testing_support
