#include "ui/qt/percentage_box.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/progress_display.h"
#include "ui/qt/qt_text.h"

namespace ui {

PercentageBox::PercentageBox(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(22);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PercentageBox::Draw(int percent, const std::string& caption) {
  percent_ = percent;
  text_ = ToQt(ui::ProgressText(percent, caption));
  placement_ = Placement::kProgressDisplay;
  has_caption_ = !caption.empty();
  drawn_ = true;
  Render();
  update();
}

void PercentageBox::DrawCentred(double percent, const std::string& text) {
  percent_ = percent;
  text_ = ToQt(text);
  placement_ = Placement::kCentred;
  drawn_ = true;
  Render();
  update();
}

// The image has the screen's pixels (the box's size times the device pixel ratio) and is drawn in
// the box's own coordinates, so that the text stays sharp on a scaled screen.
void PercentageBox::Render() {
  const QSize size = this->size().expandedTo(QSize(1, 1));
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size) * ratio).toSize();
  if (image_.size() != pixels || image_.devicePixelRatio() != ratio) {
    image_ = QImage(pixels, QImage::Format_RGB32);
    image_.setDevicePixelRatio(ratio);
  }
  image_.fill(Qt::white);
  if (!drawn_) return;

  QPainter p(&image_);
  p.setFont(font());
  p.setPen(Qt::black);
  // The box is 100 units across (ScaleWidth = 100): one unit per percent.
  const double units_per_pixel = 100.0 / size.width();
  if (!text_.isEmpty()) {
    const QFontMetrics metrics(font());
    const double width_units = metrics.horizontalAdvance(text_) * units_per_pixel;
    const double x_units = placement_ == Placement::kCentred
                               ? 50 - width_units / 2
                               : ui::ProgressTextX(width_units, has_caption_);
    const int x = static_cast<int>(std::lround(x_units / units_per_pixel));
    const int y = ui::ProgressTextY(size.height(), metrics.height());
    p.drawText(x, y + metrics.ascent(), text_);
  }

  // The bar: 0..percent, each pixel becoming NOT (bar colour XOR what is there).
  const int bar = static_cast<int>(std::lround(std::max(percent_, 0.0) / units_per_pixel));
  p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  p.fillRect(QRect(0, 0, std::min(bar, size.width()), size.height()), bar_colour());
}

void PercentageBox::paintEvent(QPaintEvent*) {
  if (image_.devicePixelRatio() != devicePixelRatioF()) Render();  // moved to another screen
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

void PercentageBox::resizeEvent(QResizeEvent*) { Render(); }

}  // namespace ui
