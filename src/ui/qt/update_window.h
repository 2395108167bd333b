#pragma once

#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

#include "ui/update_window_view.h"

namespace ui {

class PercentageBox;
class Spinner;

// frm보험약품갱신 as a Qt window. The controls carry the names the program knows them by. The
// title bar asks for no close box; a close request of the window system counts as a click of
// cmdClose, and the window closes only through Close(). Key presses reach the program's logic
// before the focused control, as with a form's KeyPreview; cmdStart is the default button.
class QtUpdateWindow : public UpdateWindowView {
 public:
  QtUpdateWindow(UpdateWindowEvents& events, bool press_start);
  ~QtUpdateWindow() override;

  void SetCaption(const std::string& text) override;
  void SetMessage(const std::string& text) override;
  void SetMessage2(const std::string& text) override;
  void SetProgressLabel(const std::string& text) override;
  void SetRemainingTime(const std::string& text) override;
  void SetAnimationVisible(bool visible) override;
  void SetStartEnabled(bool enabled) override;
  void SetCloseEnabled(bool enabled) override;
  bool close_enabled() const override;
  bool full_update_checked() const override;
  void SetFullUpdateChecked(bool checked) override;
  void SetBusyPointer(bool busy) override;
  void DrawProgress(int percent, const std::string& caption) override;
  void Repaint() override;
  // Serves pending events; an exception thrown by a handler meanwhile is rethrown here.
  void ProcessEvents() override;
  void ProcessEventsExceptInput() override;
  void Run() override;
  void Close() override;

  QWidget& widget();
  // Sizes and places the window inside the screen's free area (called before and after it shows).
  void FitToScreen();
  PercentageBox& percentage_box() { return *percentage_; }

 private:
  class Form;

  // Runs an event handler; an exception closes the window and is kept for Run() to rethrow, so
  // that none crosses Qt's event loop.
  void Dispatch(const std::function<void()>& handler);
  void OnKey(int qt_key);
  void BuildControls();

  UpdateWindowEvents& events_;
  bool press_start_;
  std::unique_ptr<Form> form_;
  QPushButton* start_ = nullptr;
  QPushButton* close_ = nullptr;
  QCheckBox* full_update_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* message2_ = nullptr;
  QLabel* progress_label_ = nullptr;
  QLabel* remaining_ = nullptr;  // the estimate of the time left, beside Label2
  Spinner* animation_ = nullptr;
  PercentageBox* percentage_ = nullptr;
  QEventLoop loop_;
  bool closed_ = false;
  bool busy_ = false;
  std::exception_ptr pending_;
};

}  // namespace ui
