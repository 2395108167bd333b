#pragma once

#include <memory>
#include <optional>
#include <string>

#include "database/delivered_file.h"
#include "database/store.h"
#include "platform/clock.h"
#include "report/error_reporter.h"
#include "report/phase_timings.h"
#include "ui/run_options.h"
#include "ui/ui.h"
#include "ui/update_window_view.h"
#include "update/run_context.h"
#include "update/run_progress.h"

namespace update {

// The update procedure a store kind runs when start is pressed.
enum class Procedure { kBulkReplace, kIncrementalMerge };

// What the update window is handed by start-up.
struct WindowContext {
  database::Store& store;
  ui::Ui& ui;
  platform::Clock& clock;
  report::PhaseTimings& timings;
  ui::RunOptions options;
  UpdateOptions update_options;
  Procedure procedure = Procedure::kBulkReplace;
  std::string delivered_host_path;  // the delivered file in the update-file folder
  std::string pending_note_host_path;
  std::string change_report_host_folder;  // empty: no change report is written
  // Where failed rows are recorded (Error.LOG); null records nothing.
  report::ErrorReporter* errors = nullptr;
  // The backup the run takes before it writes (no folder: none, as in a dry run).
  RunBackupPlan backup{};
  // The record of the delivered files whose runs completed; empty: none is kept.
  std::string applied_files_host_path = {};
};

// The update window frm보험약품갱신: its load, events, the standard-code check and the progress
// display. The update procedures (bulk replace, incremental merge, product synchronisation) run
// from its start button with the notice date and chk전체, and drive its status labels and progress.
class frm보험약품갱신 : public ui::UpdateWindowEvents, public RunProgress {
 public:
  explicit frm보험약품갱신(WindowContext context);
  ~frm보험약품갱신() override;

  // Creates the view, runs the load steps and serves the window until it closes. Returns how the
  // run ended: updated, failed, or cancelled when the window closed without one. Throws
  // report::ProgramEnd on a fatal end from inside the window.
  RunResult Show();

  // ui::UpdateWindowEvents
  void OnStartClicked() override;
  void OnCloseClicked() override;
  void OnFullUpdateClicked(bool checked) override;
  void OnKeyDown(int key_code) override;

  // Runs the three "select 표준코드 from ..." queries; false when any fails, with the table and
  // the engine's cause in `cause` when given.
  bool StandardCodeCheck(std::string* cause = nullptr);
  // The progress display of picSubPercentage: cuts `percent` to its first four digits (rewriting
  // it, as the by-reference original does) and draws it with `caption`.
  void Progress(int& percent, const std::string& caption);

  ui::UpdateWindowView& view() { return *view_; }
  const std::string& notice_date() const { return notice_date_; }    // 고시적용일 of the file
  bool full_update() const { return view_->full_update_checked(); }  // chk전체
  // What the last run changed, without the change rows (empty before one ran).
  const RunSummary& summary() const { return summary_; }

  // RunProgress
  void BeginRun() override;
  void SetMessage(const std::string& text, bool throttled = false) override;
  void SetProgressLabel(const std::string& text, bool throttled = false) override;
  void Progress(int percent) override;
  void DoEvents() override;
  void Pause(int ms) override;
  void SetBusy(bool busy) override;
  void Close() override;

 private:
  void Load();
  void ReadNoticeDate();
  [[noreturn]] void EndWithFileError(const std::string& description);
  // Bulk replace or incremental merge; `ahead` is the selection, `rows_ahead` the merge's delivered
  // rows, made while the run was checked (null: none).
  RunResult RunUpdate(SelectionAhead* ahead, DeliveredRowsAhead* rows_ahead,
                      const std::string& digest);
  // Notes the delivered file with content digest `digest` as applied, once its run completed.
  void RecordAppliedFile(const std::string& digest);
  void Finish(RunResult result);
  // True (and restarts the period) when about 1/30 s has passed since `*last_ms`.
  static bool Due(long long* last_ms);
  // Shows the estimate of the time left once a few batches of the current progress run are done.
  void ShowRemainingTime();

  WindowContext context_;
  std::unique_ptr<ui::UpdateWindowView> view_;
  std::unique_ptr<database::DeliveredFile> delivered_;
  std::string notice_date_;
  std::optional<RunResult> result_;
  RunSummary summary_;
  long long last_repaint_ms_ = -1000;
  long long last_events_ms_ = -1000;
  // The progress run the estimate is made for: when it began, its percent and its batches.
  long long bar_started_ms_ = 0;
  int bar_percent_ = -1;
  int bar_batches_ = 0;
};

}  // namespace update
