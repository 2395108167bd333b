/*
 * Builds a frameless, always-on-top window with a spinner beside a centred plain-text label, and
 * keeps the application's wait pointer set for as long as the object lives. The constructor pushes
 * the override cursor and the destructor pops it, so each instance must be destroyed exactly once
 * to keep the cursor stack balanced. SetText refits and recentres the window when the new text
 * needs more width, then paints and handles pending events at once.
 */
#include "ui/qt/wait_window.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScreen>

#include "ui/qt/qt_text.h"
#include "ui/qt/spinner.h"

namespace ui {

QtWaitWindow::QtWaitWindow()
    : window_(std::make_unique<QWidget>(
          nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)) {
  window_->setObjectName(QStringLiteral("frmMsg"));
  window_->setAutoFillBackground(true);
  auto* frame = new QFrame(window_.get());
  frame->setFrameStyle(QFrame::Box | QFrame::Plain);
  auto* outer = new QHBoxLayout(window_.get());
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(frame);

  auto* layout = new QHBoxLayout(frame);
  layout->setContentsMargins(10, 10, 10, 10);
  auto* animation = new Spinner(frame);
  animation->setObjectName(QStringLiteral("Gif89a1"));
  animation->setFixedSize(36, 36);
  layout->addWidget(animation);

  panel_ = new QLabel(frame);
  panel_->setObjectName(QStringLiteral("panMsg"));
  panel_->setFont(KoreanFont(11, /*fixed_pitch=*/true));
  panel_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel_->setAlignment(Qt::AlignCenter);
  panel_->setTextFormat(Qt::PlainText);
  panel_->setMinimumSize(320, 44);
  layout->addWidget(panel_, 1);

  // Sizing runs before show, so the window first appears already centred at its final size.
  FitAndCentre();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  window_->show();
}

QtWaitWindow::~QtWaitWindow() {
  window_->hide();
  QGuiApplication::restoreOverrideCursor();
}

void QtWaitWindow::FitAndCentre() {
  window_->adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    window_->move(area.center() - window_->rect().center());
  }
}

void QtWaitWindow::SetText(const std::string& text) {
  panel_->setText(ToQt(text));
  // Only a wider size hint triggers a refit, so SetText grows the window but never shrinks it when
  // the text gets shorter.
  if (window_->sizeHint().width() > window_->width()) FitAndCentre();
  window_->repaint();
  // Handles the events queued by the changes above before control returns to the caller.
  QCoreApplication::processEvents();
}

}  // namespace ui
