#pragma once

#include <optional>

#include "update/pending_sync.h"
#include "update/run_context.h"
#include "update/sync_variant.h"

namespace update {

// Rewrites and adds products from the refreshed price master by standard code and records the
// run in 갱신정보. `previous_notice_date` is the newest 고시적용일 the master held before the
// refresh (20041231 when none). Where the store's batches are resumable, a resume point goes into
// run.pending after every committed batch, and `resume` (where an interrupted run of the same
// delivered notice stopped) has its committed rows skipped and the rest see the products as that
// run's selection saw them.
RunResult SynchroniseProducts(RunContext& run, const SyncVariant& variant,
                              double previous_notice_date,
                              std::optional<ResumePoint> resume = std::nullopt);

}  // namespace update
