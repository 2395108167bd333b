#pragma once

namespace update {

class frm보험약품갱신;

// Rewrites and adds products from the refreshed price master by standard code and records the
// run in 갱신정보. `previous_notice_date` is the newest 고시적용일 the master held before the
// refresh (20041231 when none).
// Returns the exit status the run ends with (startup::kExitUpdated, kExitCancelled, kExitFailure).
int SynchroniseProducts(frm보험약품갱신& window, double previous_notice_date);

}  // namespace update
