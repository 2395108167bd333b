#pragma once

#include <memory>
#include <string>

#include "ui/console/terminal.h"
#include "ui/run_options.h"
#include "ui/ui.h"

namespace ui {

class ConsoleUpdateWindow;

// The terminal front end, for unattended runs and machines without a display. Everything it
// shows goes to stderr: message boxes as blocks (title line, the text, a blank line), wait texts
// as lines, the update window as status lines and one progress line. Yes/No questions take the
// --yes/--no answer, else are asked on the terminal; with no terminal the answer is No.
class ConsoleUi : public Ui {
 public:
  explicit ConsoleUi(ui::RunOptions options,
                     std::unique_ptr<Terminal> terminal = OpenSystemTerminal(),
                     std::string program_name = "약품자료갱신");
  ~ConsoleUi() override;

  Answer MessageBox(const std::string& text, Buttons buttons, Icon icon,
                    const std::string& title) override;
  std::unique_ptr<WaitWindow> ShowWaitWindow(const std::string& text) override;
  std::unique_ptr<UpdateWindowView> CreateUpdateWindow(UpdateWindowEvents& events) override;

 private:
  class TrackedWindow;

  Answer Ask();

  ui::RunOptions options_;
  std::unique_ptr<Terminal> terminal_;
  std::string program_name_;
  ConsoleUpdateWindow* window_ = nullptr;  // the update window while it exists
};

}  // namespace ui
