#include "ui/console/console_update_window.h"

#include "ui/console/console_text.h"
#include "ui/console/interrupt.h"
#include "ui/progress_display.h"

namespace ui {
namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(50);
// Said after "시작버튼을 누르세요.": the keys that stand in for the window's buttons.
constexpr char kKeyHint[] = "(Enter: 시작, f: 전체약가갱신, q 또는 Esc: 닫기) ";
constexpr char kGap[] = "  ";
// A drug name cut shorter than this is left out of the progress line altogether.
constexpr int kShortestName = 6;
}  // namespace

ConsoleUpdateWindow::ConsoleUpdateWindow(UpdateWindowEvents& events, Terminal& terminal,
                                         bool press_start)
    : events_(events), terminal_(terminal), press_start_(press_start) {}

ConsoleUpdateWindow::~ConsoleUpdateWindow() { EndProgressLine(); }

void ConsoleUpdateWindow::SetCaption(const std::string& text) {
  EndProgressLine();
  WriteError("== " + ToTerminalLines(text) + " ==\n");
}

void ConsoleUpdateWindow::SetMessage(const std::string& text) {
  message_ = text;
  if (!in_progress_) PrintStatus(text);
}

void ConsoleUpdateWindow::SetMessage2(const std::string& text) {
  if (!in_progress_) PrintStatus(text);
}

void ConsoleUpdateWindow::SetProgressLabel(const std::string& text) {
  label_ = text;
  if (!in_progress_) PrintStatus(text);
}

void ConsoleUpdateWindow::SetRemainingTime(const std::string& text) { remaining_ = text; }

void ConsoleUpdateWindow::SetStartEnabled(bool enabled) {
  if (!enabled) NoteRunStarted();  // an interruption from now on may leave written data behind
}

void ConsoleUpdateWindow::DrawProgress(int percent, const std::string& caption) {
  if (in_progress_ && percent < percent_) EndProgressLine();  // a new run of the bar begins
  in_progress_ = true;
  percent_ = percent;
  caption_ = caption;
  if (terminal_.output_is_terminal() &&
      std::chrono::steady_clock::now() - last_redraw_ >= kRedrawInterval) {
    Redraw();
  }
}

void ConsoleUpdateWindow::Repaint() {
  if (in_progress_ && terminal_.output_is_terminal()) Redraw();
}

void ConsoleUpdateWindow::EndProgressLine() {
  if (!in_progress_) return;
  if (terminal_.output_is_terminal()) {
    Redraw();
    WriteError("\n");
  } else {
    WriteError(StateLine() + "\n");
  }
  in_progress_ = false;
}

void ConsoleUpdateWindow::Run() {
  if (press_start_) {
    events_.OnStartClicked();
    return;
  }
  while (!closed_) {
    WriteError(kKeyHint);
    std::optional<int> key = terminal_.ReadKey();
    WriteError("\n");
    if (!key) {
      events_.OnCloseClicked();  // nobody to press a key
      return;
    }
    if (*key == 'q' || *key == 'Q' || *key == kKeyEscape) {
      events_.OnKeyDown(kKeyEscape);
    } else if (*key == 'f' || *key == 'F') {
      full_update_ = !full_update_;
      WriteError(std::string("전체약가갱신: ") + (full_update_ ? "예" : "아니요") + "\n");
      events_.OnFullUpdateClicked(full_update_);
    } else if (*key == kKeyEnter) {
      events_.OnStartClicked();
    }
  }
}

void ConsoleUpdateWindow::Close() {
  EndProgressLine();
  closed_ = true;
}

void ConsoleUpdateWindow::PrintStatus(const std::string& text) {
  if (!text.empty()) WriteError(ToTerminalLines(text) + "\n");
}

void ConsoleUpdateWindow::Redraw() {
  last_redraw_ = std::chrono::steady_clock::now();
  WriteError("\r" + FittedStateLine(terminal_.columns() - 1) + "\x1b[K");
}

std::string ConsoleUpdateWindow::CountsAndPercent() const { return JoinedTail(label_, remaining_); }

std::string ConsoleUpdateWindow::JoinedTail(const std::string& counts,
                                            const std::string& remaining) const {
  std::string line;
  for (const std::string& part : {counts, remaining}) {
    if (!part.empty()) line += part + kGap;
  }
  return line + ui::ProgressText(percent_, caption_);
}

std::string ConsoleUpdateWindow::StateLine() const {
  return message_.empty() ? CountsAndPercent() : message_ + kGap + CountsAndPercent();
}

// The counts and the percentage are what the line is for. A line too long for the terminal loses,
// in this order: the end of the drug name, the name, the remaining time, and the start of the count
// label (whose end holds the count); the percentage stays at any width it fits in.
std::string ConsoleUpdateWindow::FittedStateLine(int columns) const {
  const int gap = static_cast<int>(sizeof kGap - 1);
  std::string tail = CountsAndPercent();
  if (TextColumns(tail) > columns) tail = JoinedTail(label_, "");
  if (TextColumns(tail) > columns && !label_.empty()) {
    const std::string percent = ui::ProgressText(percent_, caption_);
    tail = JoinedTail(FitEndToColumns(label_, columns - TextColumns(percent) - gap), "");
  }
  const int room = columns - TextColumns(tail) - gap;
  if (message_.empty() || room < kShortestName) return FitToColumns(tail, columns);
  return FitToColumns(message_, room) + kGap + tail;
}

}  // namespace ui
