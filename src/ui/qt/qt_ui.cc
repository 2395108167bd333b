#include "ui/qt/qt_ui.h"

#include <utility>

#include "ui/qt/message_box.h"
#include "ui/qt/update_window.h"
#include "ui/qt/wait_window.h"

namespace ui {

QtUi::QtUi(ui::RunOptions options, std::string program_name)
    : options_(options), program_name_(std::move(program_name)) {}

Answer QtUi::MessageBox(const std::string& text, Buttons buttons, Icon icon,
                        const std::string& title) {
  using Answers = ui::RunOptions::Answers;
  if (buttons == Buttons::kYesNo && options_.answers != Answers::kAsk) {
    return options_.answers == Answers::kYes ? Answer::kYes : Answer::kNo;
  }
  auto box = MakeMessageBox(text, buttons, icon, title, program_name_);
  const int result = box->exec();
  if (buttons == Buttons::kOk) return Answer::kOk;
  return result == QMessageBox::Yes ? Answer::kYes : Answer::kNo;
}

std::unique_ptr<WaitWindow> QtUi::ShowWaitWindow(const std::string& text) {
  auto window = std::make_unique<QtWaitWindow>();
  window->SetText(text);
  return window;
}

std::unique_ptr<UpdateWindowView> QtUi::CreateUpdateWindow(UpdateWindowEvents& events) {
  return std::make_unique<QtUpdateWindow>(events, options_.start);
}

}  // namespace ui
