#pragma once

#include <memory>

#include "db/database.h"

namespace database {

// A connection whose writes all stay inside one transaction that is rolled back when it closes:
// the dry run's server connection. Its users' Begin, Commit and Rollback nest inside that
// transaction (as savepoints) and in_transaction() tells only of theirs, so a run that commits its
// batches commits nothing for real. A statement sent outside the users' own transactions runs in a
// savepoint of its own: one that fails spoils nothing after it, as under autocommit.
// Fails (leaving `connection` closed) when the transaction cannot begin.
db::Status MakeRolledBackConnection(std::unique_ptr<db::Database> connection,
                                    std::unique_ptr<db::Database>* out);

}  // namespace database
