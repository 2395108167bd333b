#pragma once

#include <QLabel>
#include <QWidget>
#include <memory>

#include "ui/ui.h"

namespace ui {

// frmMsg: a small frameless window with the wait text (panMsg) and a looping animation (Gif89a1).
// While it exists the application shows the busy pointer.
class QtWaitWindow : public WaitWindow {
 public:
  QtWaitWindow();
  ~QtWaitWindow() override;

  void SetText(const std::string& text) override;
  QWidget& widget() { return *window_; }

 private:
  void FitAndCentre();

  std::unique_ptr<QWidget> window_;
  QLabel* panel_ = nullptr;
};

}  // namespace ui
