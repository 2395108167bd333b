#pragma once

#include <chrono>
#include <string>

#include "ui/console/terminal.h"
#include "ui/update_window_view.h"

namespace ui {

// frm보험약품갱신 on the terminal. Status texts print as lines; while a progress run is drawn its
// state (lab메세지, Label2, the estimate of the time left and the percentage) is one line redrawn
// in place on a terminal, cut to its width from the drug name, and on
// other outputs only printed once when the run ends (at 100 %, when a new run starts, or before a
// message box), so that logs stay small.
class ConsoleUpdateWindow : public UpdateWindowView {
 public:
  ConsoleUpdateWindow(UpdateWindowEvents& events, Terminal& terminal, bool press_start);
  ~ConsoleUpdateWindow() override;

  void SetCaption(const std::string& text) override;
  void SetMessage(const std::string& text) override;
  void SetMessage2(const std::string& text) override;
  void SetProgressLabel(const std::string& text) override;
  void SetRemainingTime(const std::string& text) override;
  void SetAnimationVisible(bool) override {}
  // Start disabled: the update run has begun (Ctrl-C then says how the next run goes on).
  void SetStartEnabled(bool enabled) override;
  void SetCloseEnabled(bool enabled) override { close_enabled_ = enabled; }
  bool close_enabled() const override { return close_enabled_; }
  bool full_update_checked() const override { return full_update_; }
  void SetFullUpdateChecked(bool checked) override { full_update_ = checked; }
  void SetBusyPointer(bool) override {}
  void DrawProgress(int percent, const std::string& caption) override;
  void Repaint() override;
  void ProcessEvents() override {}
  void ProcessEventsExceptInput() override {}
  // --start: presses start at once. Otherwise says which keys stand in for the buttons and reads
  // them from the terminal, each as it is pressed: Enter starts, "f" toggles 전체약가갱신, "q" or
  // Esc closes; end of input (or no terminal) closes.
  void Run() override;
  void Close() override;

  // Ends the progress line (if one is being drawn), e.g. before a message box prints.
  void EndProgressLine();

 private:
  void PrintStatus(const std::string& text);
  void Redraw();
  std::string StateLine() const;
  std::string CountsAndPercent() const;
  // The count label, the remaining time (each left out when empty) and the percentage.
  std::string JoinedTail(const std::string& counts, const std::string& remaining) const;
  // The state line cut to `columns` on a terminal.
  std::string FittedStateLine(int columns) const;

  UpdateWindowEvents& events_;
  Terminal& terminal_;
  bool press_start_;
  bool closed_ = false;
  bool close_enabled_ = true;
  bool full_update_ = false;

  std::string message_, label_, remaining_, caption_;
  int percent_ = 0;
  bool in_progress_ = false;
  std::chrono::steady_clock::time_point last_redraw_{};
};

}  // namespace ui
