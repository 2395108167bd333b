#pragma once

#include <memory>
#include <string>

#include "ui/update_window_view.h"
#include "update/run_summary.h"

namespace startup {
struct Program;
}

namespace update {

// The update window frm보험약품갱신: its load, events, the standard-code check and the progress
// display. The update procedures (bulk replace, incremental merge, product synchronisation) work
// through it: they read the notice date and chk전체 and drive the status labels and progress.
class frm보험약품갱신 : public ui::UpdateWindowEvents {
 public:
  explicit frm보험약품갱신(startup::Program& program);
  ~frm보험약품갱신() override;

  // Creates the view, runs the load steps and serves the window until it closes. Throws
  // startup::ProgramEnd when the program ends from inside the window.
  void Show();

  // ui::UpdateWindowEvents
  void OnStartClicked() override;
  void OnCloseClicked() override;
  void OnFullUpdateClicked(bool checked) override;
  void OnKeyDown(int key_code) override;

  // Runs the three "select 표준코드 from ..." queries; false when any fails.
  bool StandardCodeCheck();
  // The progress display of picSubPercentage: cuts `percent` to its first four digits (rewriting
  // it, as the by-reference original does) and draws it with `caption`.
  void Progress(int& percent, const std::string& caption);

  startup::Program& program() { return program_; }
  ui::UpdateWindowView& view() { return *view_; }
  const std::string& notice_date() const { return notice_date_; }    // 고시적용일 of the file
  bool full_update() const { return view_->full_update_checked(); }  // chk전체
  // What the update run changed; main prints it after an unattended run.
  RunSummary& summary();  // kept in the program, for the summary line

  // Sets a status label and repaints, at most about 30 times a second for the row loops
  // (`throttled`); untimed calls always repaint.
  void SetMessage(const std::string& text, bool throttled = false);
  void SetProgressLabel(const std::string& text, bool throttled = false);
  // Lets pending window events run (DoEvents), at most about 30 times a second.
  void DoEvents();

 private:
  void Load();
  void ReadNoticeDate();
  [[noreturn]] void EndWithFileError(const std::string& description);
  [[noreturn]] void RunUpdate();  // bulk replace or incremental merge; the program then ends
  // True (and restarts the period) when about 1/30 s has passed since `*last_ms`.
  static bool Due(long long* last_ms);

  startup::Program& program_;
  std::unique_ptr<ui::UpdateWindowView> view_;
  std::string notice_date_;
  long long last_repaint_ms_ = -1000;
  long long last_events_ms_ = -1000;
};

}  // namespace update
