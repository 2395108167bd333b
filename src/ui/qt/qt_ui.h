#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "ui/run_options.h"
#include "ui/ui.h"

namespace ui {

// The windowed front end (Qt 6 Widgets). A QApplication must exist before any call; the program's
// icon becomes the application's. With --yes/--no the Yes/No questions are answered without being
// shown; OK boxes always show.
//
// A message box is the dialog of the window the user is looking at: the wait window while it is
// up (it stays on top of everything else, so a box of its own is the only kind it does not
// cover), else the update window. While a box is up the pointer is the normal arrow.
class QtUi : public Ui {
 public:
  explicit QtUi(ui::RunOptions options, std::string program_name = "약품자료갱신");

  Answer MessageBox(const std::string& text, Buttons buttons, Icon icon,
                    const std::string& title) override;
  std::unique_ptr<WaitWindow> ShowWaitWindow(const std::string& text) override;
  std::unique_ptr<UpdateWindowView> CreateUpdateWindow(UpdateWindowEvents& events) override;
  void ShowPriceChanges(const report::PriceChanges& changes) override;

 private:
  QWidget* BoxParent() const;

  ui::RunOptions options_;
  std::string program_name_;
  // The windows while they exist (QPointer clears itself when its widget goes).
  QPointer<QWidget> wait_window_;
  QPointer<QWidget> update_window_;
};

}  // namespace ui
