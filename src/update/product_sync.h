#pragma once

#include <optional>

#include "update/pending_sync.h"

namespace update {

class frm보험약품갱신;

// How the embedded store's synchronisation keeps and takes up its progress.
struct SyncProgress {
  // Receives a resume point after every committed batch; none in server mode.
  const PendingSync* note = nullptr;
  // Where an interrupted run of the same delivered notice stopped: its committed rows are
  // skipped and the rest see the products as that run's selection saw them.
  std::optional<ResumePoint> resume;
};

// Rewrites and adds products from the refreshed price master by standard code and records the
// run in 갱신정보. `previous_notice_date` is the newest 고시적용일 the master held before the
// refresh (20041231 when none).
// Returns the exit status the run ends with (startup::kExitUpdated, kExitCancelled, kExitFailure).
int SynchroniseProducts(frm보험약품갱신& window, double previous_notice_date,
                        const SyncProgress& progress = {});

}  // namespace update
