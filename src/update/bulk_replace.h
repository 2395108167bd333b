#pragma once

namespace update {

class frm보험약품갱신;

// The embedded store's update: replaces the price master by the delivered list in one
// transaction, then synchronises the products.
// Returns the exit status the run ends with (startup::kExitUpdated, kExitCancelled, kExitFailure).
int BulkReplace(frm보험약품갱신& window);

}  // namespace update
