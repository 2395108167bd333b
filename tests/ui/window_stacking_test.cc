// The stacking of the windows under a real X server with a window manager: the offscreen platform
// of the other ui tests draws every window on its own and stacks nothing.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <string>
#include <thread>

#include "ui/qt/qt_ui.h"
#include "ui/qt/wait_window.h"
#include "x_session.h"

namespace ui {
namespace {

// The share of the pixels of `part` that the screen shows unchanged at `at`.
double ShareShown(const QImage& screen, const QImage& part, QPoint at) {
  int same = 0;
  for (int y = 0; y < part.height(); ++y) {
    for (int x = 0; x < part.width(); ++x) {
      const QPoint on_screen = at + QPoint(x, y);
      same += screen.rect().contains(on_screen) && screen.pixel(on_screen) == part.pixel(x, y);
    }
  }
  return static_cast<double>(same) / (part.width() * part.height());
}

TEST(WindowStacking, MessageBoxesShowAboveTheWaitWindow) {
  XSession x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;

  static char name[] = "window_stacking_test";
  static char platform[] = "-platform";
  static char xcb[] = "xcb";
  int argc = 3;
  char* argv[] = {name, platform, xcb, nullptr};
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  auto app = std::make_unique<QApplication>(argc, argv);
  {
    QtUi ui(ui::RunOptions{});
    auto wait = ui.ShowWaitWindow("데이타베이스 연결중입니다. 잠시만 기다려 주십시요");
    // A large wait window, centred as always, so that it lies under the whole box: the box must
    // show whole, its OK button above all.
    QWidget& wait_widget = static_cast<QtWaitWindow&>(*wait).widget();
    const QRect screen_area = QGuiApplication::primaryScreen()->geometry();
    wait_widget.setGeometry(
        QRect(QPoint(), QSize(700, 400)).translated(screen_area.center() - QPoint(350, 200)));
    Settle(500);

    QImage screen, box_image, ok_image;
    QRect box_rect, ok_rect;
    QTimer::singleShot(0, [&] {
      Settle(800);  // mapped, placed and painted
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      QAbstractButton* ok = box->buttons().value(0);
      screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
          QImage::Format_RGB32);
      box_image = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
      ok_image = ok->grab().toImage().convertToFormat(QImage::Format_RGB32);
      box_rect = QRect(box->mapToGlobal(QPoint()), box->size());
      ok_rect = QRect(ok->mapToGlobal(QPoint()), ok->size());
      ok->click();
    });
    ui.MessageBox("데이타베이스 연결에 실패하였습니다.", Buttons::kOk, Icon::kCritical, "");
    ASSERT_FALSE(screen.isNull()) << "the message box did not show";
    screen.save("/tmp/window_stacking_screen.png");
    ASSERT_TRUE(QRect(wait_widget.mapToGlobal(QPoint()), wait_widget.size()).contains(ok_rect))
        << "the test needs the wait window under the OK button";
    EXPECT_GT(ShareShown(screen, ok_image, ok_rect.topLeft()), 0.95) << "OK button covered";
    EXPECT_GT(ShareShown(screen, box_image, box_rect.topLeft()), 0.95) << "message box covered";
  }
  app.reset();  // before the X server goes
}

}  // namespace
}  // namespace ui
