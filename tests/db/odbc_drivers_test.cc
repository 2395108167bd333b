/*
 * Checks the ODBC helpers with case tables. IsKnownOdbcDriver accepts installed driver names in
 * any letter case, but refuses empty names, file paths and library file names. WithBlockFetching
 * appends the two block-fetch settings only when the Driver key names a PostgreSQL driver.
 */
#include "db/odbc_drivers.h"

#include <gtest/gtest.h>

namespace db {
namespace {

TEST(OdbcDriversTest, OnlyDriversTheManagerKnowsNeverAPath) {
  const struct {
    const char* name;
    bool known;
  } cases[] = {
      {"PostgreSQL Unicode", true},  // installed with odbc-postgresql
      {"postgresql UNICODE", true},
      {"No Such Driver", false},
      {"", false},
      {"/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so", false},  // the same driver, by its path
      {"psqlodbcw.so", false},
      {"libpayload.so.1", false},
      {"..\\payload", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsKnownOdbcDriver(c.name), c.known) << c.name;
}

TEST(OdbcDriversTest, BlockFetchingOnlyForThePostgresDriver) {
  const struct {
    const char* connection;
    const char* expected;
  } cases[] = {
      {"Driver={PostgreSQL Unicode};Server=h;Pwd=x;",
       "Driver={PostgreSQL Unicode};Server=h;Pwd=x;UseDeclareFetch=1;Fetch=10000;"},
      {"Server=h; driver = postgresql ANSI",
       "Server=h; driver = postgresql ANSI;UseDeclareFetch=1;Fetch=10000;"},
      {"Driver={ODBC Driver 18 for SQL Server};Server=h;",
       "Driver={ODBC Driver 18 for SQL Server};Server=h;"},
      // A password that names the driver is not the driver.
      {"Driver={SQLite3};Pwd=postgresql;", "Driver={SQLite3};Pwd=postgresql;"},
  };
  // The second case shows the Driver key found in lower case, spaced around '=' and unbraced, and
  // the settings appended after a ';' that the string lacked.
  for (const auto& c : cases) EXPECT_EQ(WithBlockFetching(c.connection), c.expected);
}

}  // namespace
}  // namespace db
