#pragma once

namespace update {

class frm보험약품갱신;

// Server mode's update: merges the delivered rows into the server's price master, then
// synchronises the products.
// Returns the exit status the run ends with (startup::kExitUpdated, kExitCancelled, kExitFailure).
int IncrementalMerge(frm보험약품갱신& window);

}  // namespace update
