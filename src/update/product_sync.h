#pragma once

#include <functional>
#include <optional>
#include <string>

#include "update/pending_sync.h"
#include "update/run_context.h"
#include "update/sync_variant.h"

namespace update {

// The refresh of the price master that the synchronisation runs before its first write.
struct MasterRefresh {
  // Refreshes the master; a failure ends the synchronisation at once, unannounced (the caller tells
  // it).
  std::function<db::Status()> run;
  // Quoted, qualified name of a table whose rows the refreshed master holds as they stand: the
  // selection reads them there, so that it is made while the master is refreshed. Empty: the
  // selection reads the master once it is refreshed.
  std::string rows_as_refreshed;
  // The selection of a full update made ahead from these rows, taken over instead of made here;
  // null: none.
  SelectionAhead* ahead = nullptr;
};

// Rewrites and adds products from the refreshed price master by standard code and records the
// run in 갱신정보. `previous_notice_date` is the newest 고시적용일 the master held before the
// refresh (20041231 when none). With `refresh`, the master is refreshed first, within the
// synchronisation. Where the store's batches are resumable, a resume point goes into run.pending
// after every committed batch, and `resume` (where an interrupted run of the same delivered notice
// stopped) has its committed rows skipped and the rest see the products as that run's selection
// saw them.
RunResult SynchroniseProducts(RunContext& run, const SyncVariant& variant,
                              double previous_notice_date,
                              std::optional<ResumePoint> resume = std::nullopt,
                              const MasterRefresh* refresh = nullptr);

}  // namespace update
