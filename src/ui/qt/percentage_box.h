#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <string>

namespace ui {

// picSubPercentage: prints the progress text centred on the box and covers 0..percent% of its
// width with a bar drawn in "not xor pen" mode, so the text under the bar shows inverted. The
// drawing is kept in an image (the box's auto-redraw) and only copied to the screen on paint.
class PercentageBox : public QWidget {
 public:
  explicit PercentageBox(QWidget* parent = nullptr);

  void Draw(int percent, const std::string& caption);
  const QImage& image() const { return image_; }
  int percent() const { return percent_; }

  static QColor bar_colour() { return {0, 0, 160}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Render();

  QImage image_;
  int percent_ = 0;
  std::string caption_;
  bool drawn_ = false;
};

}  // namespace ui
