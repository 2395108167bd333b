/*
 * Console front end: message boxes, wait texts and the update window all write to stderr. A
 * TrackedWindow registers itself in window_ for its lifetime, so MessageBox can first end any open
 * progress line. Yes/No answers come from the run options or from Ask, which reads terminal lines.
 */
#include "ui/console/console_ui.h"

#include <utility>

#include "ui/console/console_text.h"
#include "ui/console/console_update_window.h"

namespace ui {
namespace {

class ConsoleWaitWindow : public WaitWindow {
 public:
  // Each SetText prints a new line. ToTerminalLines turns control characters from data into
  // visible escapes.
  void SetText(const std::string& text) override { WriteError(ToTerminalLines(text) + "\n"); }
};

constexpr char kYesText[] = "→ 예\n\n";
constexpr char kNoText[] = "→ 아니요\n\n";

}  // namespace

// The update window, unregistering itself from the front end when the logic drops it.
class ConsoleUi::TrackedWindow : public ConsoleUpdateWindow {
 public:
  // Registers itself as the owner's window. The destructor clears the pointer only while it still
  // points here, so a newer window's registration survives.
  TrackedWindow(ConsoleUi* owner, UpdateWindowEvents& events)
      : ConsoleUpdateWindow(events, *owner->terminal_, owner->options_.start), owner_(owner) {
    owner_->window_ = this;
  }
  ~TrackedWindow() override {
    if (owner_->window_ == this) owner_->window_ = nullptr;
  }

 private:
  ConsoleUi* owner_;
};

ConsoleUi::ConsoleUi(ui::RunOptions options, std::unique_ptr<Terminal> terminal,
                     std::string program_name)
    : options_(options), terminal_(std::move(terminal)), program_name_(std::move(program_name)) {}

ConsoleUi::~ConsoleUi() = default;

Answer ConsoleUi::MessageBox(const std::string& text, Buttons buttons, Icon,
                             const std::string& title) {
  // Ends the progress line first so the block starts on its own line and not behind the bar.
  if (window_ != nullptr) window_->EndProgressLine();
  WriteError(ToTerminalLines("[" + (title.empty() ? program_name_ : title) + "]\n" + text) + "\n");
  if (buttons == Buttons::kOk) {
    WriteError("\n");
    return Answer::kOk;
  }
  using Answers = ui::RunOptions::Answers;
  // A --yes or --no answer skips the terminal question.
  Answer answer = options_.answers == Answers::kYes  ? Answer::kYes
                  : options_.answers == Answers::kNo ? Answer::kNo
                                                     : Ask();
  WriteError(answer == Answer::kYes ? kYesText : kNoText);
  return answer;
}

// Any unrecognised line asks again. End of input gives No.
Answer ConsoleUi::Ask() {
  for (;;) {
    WriteError("예/아니요 (y/n)? ");
    std::optional<std::string> line = terminal_->ReadLine();
    if (!line) {
      WriteError("\n");
      return Answer::kNo;  // nobody to answer
    }
    const std::string& s = *line;
    if (s == "y" || s == "Y" || s == "yes" || s == "예") return Answer::kYes;
    if (s == "n" || s == "N" || s == "no" || s == "아니요" || s == "아니오") return Answer::kNo;
  }
}

std::unique_ptr<WaitWindow> ConsoleUi::ShowWaitWindow(const std::string& text) {
  auto window = std::make_unique<ConsoleWaitWindow>();
  window->SetText(text);
  return window;
}

std::unique_ptr<UpdateWindowView> ConsoleUi::CreateUpdateWindow(UpdateWindowEvents& events) {
  // The caller owns the window; ConsoleUi keeps only the raw pointer, which the window clears when
  // destroyed.
  return std::make_unique<TrackedWindow>(this, events);
}

}  // namespace ui
