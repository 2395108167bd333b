#pragma once

#include <functional>

#include "db/database.h"
#include "update/run_context.h"

namespace update {

// Runs `attempt` (a batch's begin or commit, the run record) on `database` and, while it fails
// because another program holds the database locked, runs it again until it succeeds, fails for
// another reason, or run.options.lock_wait_ms has passed. The wait is shown in the progress label,
// second by second: the engine's own lock wait is cut to a second for the attempts and restored
// afterwards. Returns the last attempt's status.
db::Status WaitWhileLocked(RunContext& run, db::Database& database,
                           const std::function<db::Status()>& attempt);

}  // namespace update
