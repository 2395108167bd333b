/*
 * Implements the Ui interface with Qt widgets: message boxes, the price change dialog, the wait
 * window and the update window. QPointers to the last wait and update windows let BoxParent pick
 * the visible one as the parent of each box or dialog.
 */
#include "ui/qt/qt_ui.h"

#include <QApplication>
#include <utility>

#include "ui/qt/message_box.h"
#include "ui/qt/price_change_window.h"
#include "ui/qt/program_icon.h"
#include "ui/qt/update_window.h"
#include "ui/qt/wait_window.h"

namespace ui {

QtUi::QtUi(ui::RunOptions options, std::string program_name)
    : options_(options), program_name_(std::move(program_name)) {
  if (QApplication::windowIcon().isNull()) QApplication::setWindowIcon(ProgramIcon());
}

Answer QtUi::MessageBox(const std::string& text, Buttons buttons, Icon icon,
                        const std::string& title) {
  using Answers = ui::RunOptions::Answers;
  // When the options fix the answer, a Yes/No question returns it without showing a box.
  if (buttons == Buttons::kYesNo && options_.answers != Answers::kAsk) {
    return options_.answers == Answers::kYes ? Answer::kYes : Answer::kNo;
  }
  auto box = MakeMessageBox(text, buttons, icon, title, program_name_, BoxParent());
  // A set override cursor means a busy pointer is up. An arrow is pushed for the box and popped
  // afterwards, which restores the stack.
  const bool busy = QGuiApplication::overrideCursor() != nullptr;
  if (busy) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const int result = box->exec();
  if (busy) QGuiApplication::restoreOverrideCursor();
  // An OK box returns kOk whatever exec returned.
  if (buttons == Buttons::kOk) return Answer::kOk;
  return result == QMessageBox::Yes ? Answer::kYes : Answer::kNo;
}

void QtUi::ShowPriceChanges(const report::PriceChanges& changes) {
  PriceChangeWindow window(changes, BoxParent());
  window.exec();
}

QWidget* QtUi::BoxParent() const {
  // The wait window is checked first, so it wins while both are visible.
  for (QWidget* window : {wait_window_.data(), update_window_.data()}) {
    if (window != nullptr && window->isVisible()) return window;
  }
  return nullptr;
}

std::unique_ptr<WaitWindow> QtUi::ShowWaitWindow(const std::string& text) {
  auto window = std::make_unique<QtWaitWindow>();
  // The widget's address is kept before ownership passes to the caller; the QPointer clears itself
  // when the widget is destroyed.
  wait_window_ = &window->widget();
  window->SetText(text);
  return window;
}

std::unique_ptr<UpdateWindowView> QtUi::CreateUpdateWindow(UpdateWindowEvents& events) {
  auto window = std::make_unique<QtUpdateWindow>(events, options_.start);
  update_window_ = &window->widget();
  return window;
}

}  // namespace ui
