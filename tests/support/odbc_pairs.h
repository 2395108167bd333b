#pragma once

#include <map>
#include <string>

#include "config/settings.h"

namespace testing_support {

// The key=value pairs of an ODBC connection string, keys in lower case, braces removed.
std::map<std::string, std::string> OdbcPairs(const std::string& text);

// Server-mode settings that reach `database` on the server of the connection string `pairs`, as
// the program reads them from the settings file.
void UseServerSettings(const std::map<std::string, std::string>& pairs, const std::string& database,
                       config::Settings* settings);

}  // namespace testing_support
