#include "ui/qt/percentage_box.h"

#include <QPainter>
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
  caption_ = caption;
  drawn_ = true;
  Render();
  update();
}

void PercentageBox::Render() {
  const QSize size = this->size().expandedTo(QSize(1, 1));
  if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
  image_.fill(Qt::white);
  if (!drawn_) return;

  QPainter p(&image_);
  p.setFont(font());
  p.setPen(Qt::black);
  const QString text = ToQt(ui::ProgressText(percent_, caption_));
  const QFontMetrics metrics(font());
  const double units_per_pixel = 100.0 / size.width();
  const double x_units =
      ui::ProgressTextX(metrics.horizontalAdvance(text) * units_per_pixel, !caption_.empty());
  const int x = static_cast<int>(std::lround(x_units / units_per_pixel));
  const int y = ui::ProgressTextY(size.height(), metrics.height());
  p.drawText(x, y + metrics.ascent(), text);

  // The bar: 0..percent in a scale of 100 units across, each pixel becoming
  // NOT (bar colour XOR what is there).
  const int bar = static_cast<int>(std::lround(percent_ / units_per_pixel));
  p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  p.fillRect(QRect(0, 0, std::min(bar, size.width()), size.height()), bar_colour());
}

void PercentageBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

void PercentageBox::resizeEvent(QResizeEvent*) { Render(); }

}  // namespace ui
