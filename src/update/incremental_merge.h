#pragma once

namespace update {

class frm보험약품갱신;

// Server mode's update: merges the delivered rows into the server's price master, then
// synchronises the products.
void IncrementalMerge(frm보험약품갱신& window);

}  // namespace update
