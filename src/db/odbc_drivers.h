#pragma once

#include <string>

namespace db {

// Whether `name` is a driver the unixODBC driver manager knows (a section of odbcinst.ini, as
// SQLDrivers lists them; compared without regard to ASCII case). A connection string may name a
// driver by the path of a shared library, which the driver manager then loads and runs: a name
// holding '/' or '\' or ending in ".so" (or ".so.N") is refused without asking.
bool IsKnownOdbcDriver(const std::string& name);

// `connection_string` with the options under which its driver hands a large result over in blocks
// as the rows are fetched, instead of holding all of it in memory first: the PostgreSQL driver's
// declare/fetch mode, which reads within a transaction. Other drivers' strings are returned as they
// are.
std::string WithBlockFetching(const std::string& connection_string);

}  // namespace db
