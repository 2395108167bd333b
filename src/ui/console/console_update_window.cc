#include "ui/console/console_update_window.h"

#include "ui/console/console_text.h"
#include "ui/progress_display.h"

namespace ui {
namespace {
constexpr int kEsc = 27;
constexpr auto kRedrawInterval = std::chrono::milliseconds(50);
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
    WriteError("Enter: 시작, f: 전체약가갱신, q/Esc: 닫기 > ");
    std::optional<std::string> line = terminal_.ReadLine();
    if (!line) {
      WriteError("\n");
      events_.OnCloseClicked();
      return;
    }
    if (*line == "q" || *line == "Q" || line->find('\x1b') != std::string::npos) {
      events_.OnKeyDown(kEsc);
    } else if (*line == "f" || *line == "F") {
      full_update_ = !full_update_;
      WriteError(std::string("전체약가갱신: ") + (full_update_ ? "예" : "아니요") + "\n");
      events_.OnFullUpdateClicked(full_update_);
    } else if (line->empty()) {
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
  WriteError("\r" + FitToColumns(StateLine(), terminal_.columns() - 1) + "\x1b[K");
}

std::string ConsoleUpdateWindow::StateLine() const {
  std::string line;
  for (const std::string& part : {message_, label_}) {
    if (!part.empty()) line += part + "  ";
  }
  return line + ui::ProgressText(percent_, caption_);
}

}  // namespace ui
