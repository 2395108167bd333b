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

}  // namespace
}  // namespace db
