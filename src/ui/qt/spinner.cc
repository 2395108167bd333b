/*
 * Draws eight dots in a ring with a highlight that a timer steps around them.
 */
#include "ui/qt/spinner.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace ui {
namespace {
constexpr int kDots = 8;
}

Spinner::Spinner(QWidget* parent) : QWidget(parent) {
  // Every 100 ms the step advances modulo 8 and repaints, so one full turn takes 800 ms.
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, [this] {
    step_ = (step_ + 1) % kDots;
    update();
  });
}

void Spinner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const double side = std::min(width(), height());
  const double radius = side * 0.35;
  const double dot = side * 0.09;
  const QPointF centre(width() / 2.0, height() / 2.0);
  for (int i = 0; i < kDots; ++i) {
    const double angle = 2 * std::numbers::pi * i / kDots;
    // For example, at step 2, dot 2 has age 0 and alpha 255, while dot 3 has age 7 and alpha
    // 255-196 = 59.
    const int age = (step_ - i + kDots) % kDots;  // 0 = the brightest dot
    QColor colour(30, 90, 200);
    colour.setAlpha(255 - age * 28);
    p.setBrush(colour);
    p.drawEllipse(centre + QPointF(radius * std::cos(angle), radius * std::sin(angle)), dot, dot);
  }
}

// The timer runs only while the widget is shown.
void Spinner::showEvent(QShowEvent*) { timer_.start(); }
void Spinner::hideEvent(QHideEvent*) { timer_.stop(); }

}  // namespace ui
