#pragma once

#include <cstdint>
#include <string>

#include "database/delivered_file.h"
#include "database/store.h"
#include "platform/clock.h"
#include "report/change_files_writer.h"
#include "report/error_reporter.h"
#include "report/phase_timings.h"
#include "ui/ui.h"
#include "update/pending_sync.h"
#include "update/run_backup.h"
#include "update/run_progress.h"
#include "update/run_summary.h"

namespace update {

class DeliveredRowsAhead;
class SelectionAhead;

struct UpdateOptions {
  // The synchronisation writes one statement per row, as the procedure is written, instead of
  // collecting the writes (server) or holding each batch's (embedded), and the server's merge
  // deletes and inserts row by row: the reference the faster forms are compared with.
  bool writes_one_by_one = false;
  // How long a batch waits for a database that another program holds locked before the run gives
  // up (tests shorten it).
  int lock_wait_ms = 60000;
};

// What the synchronisation does after a row failed and its details were shown.
enum class AfterRowFailure {
  kAsk,       // ask "약가 갱신 작업을 계속 진행 합니까?" (someone is there to answer)
  kStop,      // stop the run: unattended, nobody has decided that a failed row may be skipped
  kContinue,  // skip the failed statement and go on (--continue-on-error)
};

// Everything one update run is handed: where the data is, what to show, and what the window knows
// of the delivered file.
struct RunContext {
  database::Store& store;
  database::DeliveredFile& delivered;
  std::string delivered_host_path;  // the delivered file, for the check that it is still there
  ui::Ui& ui;
  platform::Clock& clock;
  RunProgress& progress;
  report::PhaseTimings& timings;
  std::string notice_date;   // 고시적용일 of the delivered file, as text
  bool full_update = false;  // chk전체
  PendingSync& pending;      // the note of an unfinished synchronisation
  UpdateOptions options;
  AfterRowFailure after_row_failure = AfterRowFailure::kAsk;
  // Where each failed row is recorded (Error.LOG); null records nothing.
  report::ErrorReporter* errors = nullptr;
  // Where the run's change report is written; empty writes none.
  std::string change_report_host_folder{};
  // Writes the report's files beside the run's end; null writes them before the run goes on. The
  // run's summary then has its changes once the caller has waited for the writer.
  report::ChangeFilesWriter* change_files = nullptr;
  // The backup taken before the run's first write; no folder: none is taken.
  RunBackupPlan backup{};
  std::string backup_made{};  // the backup's host path once made
  // The run works on a copy of the data, or in a transaction that is rolled back at its end.
  bool dry_run = false;
  // A full update's selection, made while the run was checked; null: none.
  SelectionAhead* selection_ahead = nullptr;
  // A full update's delivered rows, sorted for the server merge while the run was checked; null:
  // none.
  DeliveredRowsAhead* delivered_rows_ahead = nullptr;
};

// How a run ended.
enum class Outcome { kUpdated, kCancelled, kFailed };

struct RunResult {
  Outcome outcome = Outcome::kFailed;
  RunSummary summary;
};

}  // namespace update
