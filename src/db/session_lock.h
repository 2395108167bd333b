#pragma once

#include <string>

#include "db/database.h"
#include "db/status.h"

namespace db {

// Tries, without waiting, to take an exclusive lock named `name` that the database server keeps
// for the session of `connection` until it ends (PostgreSQL's advisory locks, SQL Server's
// application locks; both are scoped to the connection's database). `*acquired` tells whether this
// session now holds it; false means another session does. SQLite has no sessions to lock for: a
// file database is guarded by a lock file beside it, so the call fails there.
Status TrySessionLock(Database& connection, const std::string& name, bool* acquired);

}  // namespace db
