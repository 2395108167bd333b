#pragma once

#include "db/database.h"

namespace db {

// The SQL differences of each engine; shared, stateless instances.
const Dialect& SqliteDialect();
const Dialect& PostgresDialect();
const Dialect& SqlServerDialect();

}  // namespace db
