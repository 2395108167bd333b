#pragma once

#include <QTimer>
#include <QWidget>

namespace ui {

// A small looping busy animation: a ring of dots whose bright spot turns, driven by a timer while
// the widget is visible. Stands in for the animated GIF controls of the suite's Windows screens.
class Spinner : public QWidget {
 public:
  explicit Spinner(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QTimer timer_;
  int step_ = 0;
};

}  // namespace ui
