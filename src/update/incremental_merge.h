#pragma once

namespace update {

class frm보험약품갱신;

// Server mode's update: merges the delivered rows into the server's price master, then
// synchronises the products.
// Returns the exit status the run ends with (startup::kExitUpdated, kExitCancelled, kExitFailure).
int IncrementalMerge(frm보험약품갱신& window);

// Makes server mode write statement by statement: the merge deletes and inserts row by row and
// the synchronisation sends every update and insert on its own. The result is the same as that of
// the set-based writes, which are the default; tests compare the two.
void SetServerWritesOneByOne(bool one_by_one);
bool ServerWritesOneByOne();

}  // namespace update
