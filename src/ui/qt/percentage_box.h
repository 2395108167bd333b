#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <string>

namespace ui {

// A percentage bar on a picture box (picSubPercentage of the update window, and any box the
// control helper CtPicProgress draws on): prints a text on the box and covers 0..percent% of its
// width with a bar drawn in "not xor pen" mode, so the text under the bar shows inverted. The
// drawing is kept in an image (the box's auto-redraw) and only copied to the screen on paint.
// Both entries paint through the same painter; they differ only in the text and where it goes.
class PercentageBox : public QWidget {
 public:
  explicit PercentageBox(QWidget* parent = nullptr);

  // The update window's progress: "45%" or "상품(45%)", placed as its progress display says.
  void Draw(int percent, const std::string& caption);
  // `text` centred across the box (nothing printed when it is empty), bar to `percent`.
  void DrawCentred(double percent, const std::string& text);

  const QImage& image() const { return image_; }
  int percent() const { return static_cast<int>(percent_); }

  static QColor bar_colour() { return {0, 0, 160}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Placement { kProgressDisplay, kCentred };
  void Render();

  QImage image_;
  double percent_ = 0;
  QString text_;
  Placement placement_ = Placement::kProgressDisplay;
  bool has_caption_ = false;
  bool drawn_ = false;
};

}  // namespace ui
