#include "update/lock_wait.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "ui/lock_wait_text.h"

namespace update {

namespace {

// The first attempt is short, so that a lock held longer is shown at once; later ones wait longer.
constexpr int kFirstAttemptMs = 100;
constexpr int kAttemptMs = 1000;

}  // namespace

db::Status WaitWhileLocked(RunContext& run, db::Database& database,
                           const std::function<db::Status()>& attempt) {
  using Clock = std::chrono::steady_clock;
  const int limit_ms = std::max(0, run.options.lock_wait_ms);
  const Clock::time_point started = Clock::now();
  const int engine_wait = database.SetLockWait(std::min(kFirstAttemptMs, limit_ms));
  db::Status status = attempt();
  for (;;) {
    if (status.ok() || !status.busy()) break;
    const long long waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    if (waited >= limit_ms) break;
    run.progress.SetProgressLabel(ui::LockWaitText(waited, limit_ms), /*throttled=*/false);
    run.progress.DoEvents();
    database.SetLockWait(static_cast<int>(std::min<long long>(kAttemptMs, limit_ms - waited)));
    status = attempt();
  }
  database.SetLockWait(engine_wait);
  return status;
}

}  // namespace update
