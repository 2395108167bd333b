#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "ui/ui.h"
#include "ui/update_window_view.h"

namespace testing_support {

// One message box as the program showed it.
struct ShownMessage {
  std::string text;
  ui::Buttons buttons;
  ui::Icon icon;
  std::string title;
};

// Records what the program shows; answers Yes/No questions from a script (default:
// `default_answer`).
class FakeUi : public ui::Ui {
 public:
  ui::Answer MessageBox(const std::string& text, ui::Buttons buttons, ui::Icon icon,
                        const std::string& title) override;
  std::unique_ptr<ui::WaitWindow> ShowWaitWindow(const std::string& text) override;
  std::unique_ptr<ui::UpdateWindowView> CreateUpdateWindow(ui::UpdateWindowEvents& events) override;

  // Answers for the next questions, in order.
  std::deque<ui::Answer> answers;
  ui::Answer default_answer = ui::Answer::kNo;

  std::vector<ShownMessage> messages;
  std::vector<std::string> wait_texts;  // every text the wait window showed, in order
  bool wait_window_open = false;
  bool busy_pointer = false;  // the screen pointer as the wait window left it

  // What the fake update window does when Run() is called: press start, or close.
  bool press_start_on_run = true;
  bool full_update_on_run = false;

  // The update window's last state (kept after it is destroyed).
  struct WindowState {
    bool created = false;
    bool ran = false;
    std::string caption, message, message2, progress_label, remaining_time;
    bool animation_visible = true, start_enabled = true, close_enabled = true;
    int closes = 0;  // calls of Close()
    bool full_update = false, busy = false;
    std::vector<std::string> messages;  // every lab메세지 text, in order
    std::vector<std::string> labels;    // every Label2 text, in order
    std::vector<int> progress;          // every percent drawn
    std::vector<std::string> progress_captions;
  };
  std::shared_ptr<WindowState> window = std::make_shared<WindowState>();

  // Texts of all messages, for compact assertions.
  std::vector<std::string> MessageTexts() const;
};

}  // namespace testing_support
