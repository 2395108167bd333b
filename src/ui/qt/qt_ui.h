#pragma once

#include <string>

#include "ui/run_options.h"
#include "ui/ui.h"

namespace ui {

// The windowed front end (Qt 6 Widgets). A QApplication must exist before any call. With
// --yes/--no the Yes/No questions are answered without being shown; OK boxes always show.
class QtUi : public Ui {
 public:
  explicit QtUi(ui::RunOptions options, std::string program_name = "약품자료갱신");

  Answer MessageBox(const std::string& text, Buttons buttons, Icon icon,
                    const std::string& title) override;
  std::unique_ptr<WaitWindow> ShowWaitWindow(const std::string& text) override;
  std::unique_ptr<UpdateWindowView> CreateUpdateWindow(UpdateWindowEvents& events) override;

 private:
  ui::RunOptions options_;
  std::string program_name_;
};

}  // namespace ui
