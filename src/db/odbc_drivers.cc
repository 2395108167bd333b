/*
 * Both functions stand alone and share no state. WithBlockFetching appends options to a PostgreSQL
 * connection string. IsKnownOdbcDriver opens its own environment handle on each call, walks the
 * driver manager's list and frees the handle again.
 */
#include "db/odbc_drivers.h"

#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <regex>

namespace db {

namespace {

bool LooksLikeAPath(const std::string& name) {
  // Case-insensitive: it matches a name that ends in ".so", then any ".N" parts, then optional
  // trailing whitespace, so "libx.SO.2 " is refused.
  static const std::regex kLibrary(R"(.*\.so(\.[0-9]+)*\s*$)", std::regex::icase);
  return name.find_first_of("/\\") != std::string::npos || std::regex_match(name, kLibrary);
}

}  // namespace

std::string WithBlockFetching(const std::string& connection_string) {
  static const std::regex kPostgresDriver(R"((^|;)\s*driver\s*=\s*\{?[^;]*postgresql)",
                                          std::regex::icase);
  // The key must start the string or follow a ';', and its value must contain "postgresql" in any
  // case, as in "Driver={PostgreSQL Unicode}".
  if (!std::regex_search(connection_string, kPostgresDriver)) return connection_string;
  // A ';' is added only when the string does not already end in one, so the options always start a
  // new key.
  const bool ends_clean = connection_string.empty() || connection_string.back() == ';';
  return connection_string + (ends_clean ? "" : ";") + "UseDeclareFetch=1;Fetch=10000;";
}

bool IsKnownOdbcDriver(const std::string& name) {
  if (name.empty() || LooksLikeAPath(name)) return false;
  SQLHENV env = SQL_NULL_HENV;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return false;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  bool known = false;
  SQLCHAR driver[512];
  SQLCHAR attributes[2048];
  SQLSMALLINT driver_length = 0, attributes_length = 0;
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  // The list is walked from SQL_FETCH_FIRST on, one driver per call, until a name matches or
  // SQLDrivers stops succeeding at the end of the list.
  while (!known && SQL_SUCCEEDED(SQLDrivers(env, direction, driver, sizeof driver, &driver_length,
                                            attributes, sizeof attributes, &attributes_length))) {
    direction = SQL_FETCH_NEXT;
    known = strcasecmp(reinterpret_cast<const char*>(driver), name.c_str()) == 0;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return known;
}

}  // namespace db
