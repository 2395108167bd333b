#pragma once

#include "update/run_context.h"

namespace update {

// The embedded store's update: replaces the price master by the delivered list in one
// transaction, then synchronises the products.
RunResult BulkReplace(RunContext& run);

}  // namespace update
