/*
 * Polls an embedded store file that another program holds locked until it opens or
 * context.lock_wait_ms runs out, and ends the program with one message box when it stays locked.
 * WaitWhileFileLocked opens a throwaway probe connection on each round, each with a lock wait of
 * its own, and writes the elapsed wait into the wait window. EndLocked records the failing status,
 * shows the box and throws report::ProgramEnd.
 */
#include "database/locked_file_wait.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "db/engines.h"
#include "report/program_end.h"
#include "ui/lock_wait_text.h"

namespace database {

namespace {

// The first attempt is short, so that a lock held longer is shown at once; later ones wait longer.
constexpr int kFirstAttemptMs = 100;
constexpr int kAttemptMs = 1000;

}  // namespace

db::Status WaitWhileFileLocked(const DatabaseContext& context, const std::string& windows_path,
                               const std::string& resume_text) {
  using Clock = std::chrono::steady_clock;
  const std::string host = context.Host(windows_path);
  // A negative setting counts as zero: the first attempt then gets 0 ms, and its busy result
  // returns at once because waited >= 0.
  const int limit_ms = std::max(0, context.lock_wait_ms);
  const Clock::time_point started = Clock::now();
  // The first attempt never exceeds the limit; with a 50 ms limit it lasts 50 ms, not 100.
  int attempt_ms = std::min(kFirstAttemptMs, limit_ms);
  // shown becomes true only after a busy round, so resume_text is put back only when a wait text
  // may have replaced it.
  for (bool shown = false;; shown = true) {
    // The probe only tests whether the file opens; it is closed when it goes out of scope at the
    // end of each round.
    std::unique_ptr<db::Database> probe;
    db::Status status = db::OpenSqlite(host, /*create=*/false, attempt_ms, &probe);
    // Any result other than busy ends the wait, whether success or another failure.
    if (!status.busy()) {
      if (shown && context.wait != nullptr) context.wait->SetText(resume_text);
      return status;
    }
    const long long waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    if (waited >= limit_ms) return status;
    if (context.wait != nullptr) context.wait->SetText(ui::LockWaitText(waited, limit_ms));
    // The last attempt is cut to what is left: with a 5000 ms limit and 4600 ms waited, it lasts
    // 400 ms.
    attempt_ms = static_cast<int>(std::min<long long>(kAttemptMs, limit_ms - waited));
  }
}

void EndLocked(const DatabaseContext& context, const std::string& windows_path,
               const db::Status& status) {
  if (!context.errors.Record("modDatainit:mainDataConnect", report::Failure::FromStatus(status))) {
    context.errors.EndUnrecorded();
  }
  // Seconds are rounded up: 2500 ms shows as 3.
  context.ui.MessageBox(
      "메인데이타베이스 연결에 실패하였습니다.\r\n다른 프로그램이 데이타베이스 파일을 잠그고 "
      "있습니다: " +
          context.drives.Describe(windows_path) + "\r\n" +
          std::to_string((std::max(0, context.lock_wait_ms) + 999) / 1000) +
          "초를 기다렸지만 풀리지 않았습니다. 이 파일을 쓰는 프로그램(타르넥사 등)을 닫은 뒤 "
          "다시 실행해 주십시요.",
      ui::Buttons::kOk, ui::Icon::kInformation, "데이타연결실패");
  throw report::ProgramEnd{report::kExitFailure};
}

}  // namespace database
