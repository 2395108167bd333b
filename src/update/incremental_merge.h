#pragma once

#include "update/run_context.h"

namespace update {

// Server mode's update: merges the delivered rows into the server's price master, then
// synchronises the products. With run.options.writes_one_by_one the merge deletes and
// inserts row by row and the synchronisation sends every write on its own; the result is the same
// as that of the set-based writes, which are the default.
RunResult IncrementalMerge(RunContext& run);

}  // namespace update
