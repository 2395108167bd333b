/*
 * Splits an ODBC connection string into pairs with lower-case keys, then fills server-mode
 * settings from those pairs.
 */
#include "support/odbc_pairs.h"

#include <cctype>

namespace testing_support {

std::map<std::string, std::string> OdbcPairs(const std::string& text) {
  std::map<std::string, std::string> pairs;
  size_t at = 0;
  // Splits on each ';' and skips pieces without '=', such as the empty one after a trailing ';'.
  // Example: "Driver={SQL};Server=db;" gives driver→"SQL" and server→"db".
  while (at < text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(at, end - at);
    size_t eq = pair.find('=');
    if (eq != std::string::npos) {
      std::string key = pair.substr(0, eq);
      for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      std::string value = pair.substr(eq + 1);
      if (value.size() >= 2 && value.front() == '{' && value.back() == '}') {
        value = value.substr(1, value.size() - 2);
      }
      // A repeated key keeps its last value.
      pairs[key] = value;
    }
    at = end + 1;
  }
  return pairs;
}

void UseServerSettings(const std::map<std::string, std::string>& pairs, const std::string& database,
                       config::Settings* settings) {
  // A missing key reads as empty, so with no port Server_Name still gets the comma, as in "db,".
  auto value = [&](const char* key) {
    auto it = pairs.find(key);
    return it == pairs.end() ? std::string() : it->second;
  };
  settings->database_kind = 1;
  settings->디비구분 = "1";
  settings->DB_DRIVER = value("driver");
  settings->Server_Name = value("server") + "," + value("port");
  settings->DATABASE = database;
  settings->Uid = value("uid");
  settings->PSW = value("pwd");
}

}  // namespace testing_support
