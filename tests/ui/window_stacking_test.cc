// The windows under a real X server with a window manager, where the offscreen platform of the
// other ui tests draws every window on its own: how they stack, and how the update window fits
// screens of several sizes and scales.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <QPushButton>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "recording_events.h"
#include "ui/qt/qt_ui.h"
#include "ui/qt/update_window.h"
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

// QApplication for the X session (the scale comes from QT_SCALE_FACTOR, read as Qt starts).
std::unique_ptr<QApplication> XApplication(const XSession& x) {
  static char name[] = "window_stacking_test";
  static char platform[] = "-platform";
  static char xcb[] = "xcb";
  static int argc = 3;
  static char* argv[] = {name, platform, xcb, nullptr};
  setenv("DISPLAY", x.display().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  return std::make_unique<QApplication>(argc, argv);
}

TEST(WindowStacking, MessageBoxesShowAboveTheWaitWindow) {
  XSession x;
  std::string why;
  if (!x.Start(&why)) GTEST_SKIP() << why;

  auto app = XApplication(x);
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

QRect GlobalRect(const QWidget& widget) {
  return QRect(widget.mapToGlobal(QPoint()), widget.size());
}

// True when the screen shows something drawn inside `rect` (logical pixels): more than one colour.
bool Painted(const QImage& screen, const QRect& rect, double ratio) {
  const QRect pixels(rect.topLeft() * ratio, rect.size() * ratio);
  if (screen.isNull() || !screen.rect().contains(pixels)) return false;
  const QRgb first = screen.pixel(pixels.topLeft());
  for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
    for (int x = pixels.left(); x <= pixels.right(); ++x) {
      if (screen.pixel(x, y) != first) return true;
    }
  }
  return false;
}

// One screen size and scale (TX_FIT_SCREEN, QT_SCALE_FACTOR): the update window, its frame and
// both buttons lie inside the screen's free area; the screen is saved as a screenshot.
void CheckUpdateWindowFits(const std::string& screen_size) {
  XSession x;
  std::string why;
  if (!x.Start(&why, screen_size)) GTEST_SKIP() << why;
  auto app = XApplication(x);
  {
    RecordingEvents events;
    QtUpdateWindow window(events, /*press_start=*/false);
    QRect area, frame, start, close;
    QImage screen;
    const double ratio = std::atof(std::getenv("QT_SCALE_FACTOR"));
    QTimer::singleShot(0, [&] {
      QWidget& form = window.widget();
      Settle(500);  // mapped, framed and fitted again
      // A loaded machine may take a while to map and paint the window: the screen is read until
      // both buttons show, for at most ten seconds.
      for (int i = 0; i < 100; ++i) {
        area = QGuiApplication::primaryScreen()->availableGeometry();
        frame = form.frameGeometry();
        start = GlobalRect(*form.findChild<QPushButton*>(QStringLiteral("cmdStart")));
        close = GlobalRect(*form.findChild<QPushButton*>(QStringLiteral("cmdClose")));
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        if (Painted(screen, start, ratio) && Painted(screen, close, ratio)) break;
        Settle(100);
      }
      window.Close();
    });
    window.Run();
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    const QString dir = QStringLiteral(TX_BINARY_DIR "/screenshots");
    std::filesystem::create_directories(dir.toStdString());
    screen.save(dir + QStringLiteral("/update_window_%1_scale%2.png")
                          .arg(QString::fromStdString(screen_size), QString::fromUtf8(scale)));
    EXPECT_TRUE(area.contains(frame)) << "window frame outside the screen";
    EXPECT_TRUE(area.contains(start)) << "시작 outside the screen";
    EXPECT_TRUE(area.contains(close)) << "닫기 outside the screen";
    EXPECT_FALSE(start.intersects(close));
    EXPECT_TRUE(Painted(screen, start, ratio) && Painted(screen, close, ratio))
        << "the buttons are not on the screen: 시작 " << start.x() << "," << start.y() << " "
        << start.width() << "x" << start.height() << " in " << area.width() << "x" << area.height()
        << ", screen image " << screen.width() << "x" << screen.height();
  }
  app.reset();  // before the X server goes
}

// 시작 and 닫기 are on the screen at scale 1, 1.5 and 2 on 1024×600 and 1366×768. Each screen and
// scale runs in a process of its own, since Qt reads the scale once.
TEST(WindowFit, UpdateWindowFitsEveryScreenAndScale) {
  if (const char* screen = std::getenv("TX_FIT_SCREEN")) {
    CheckUpdateWindowFits(screen);
    return;
  }
  for (const char* screen : {"1024x600", "1366x768"}) {
    for (const char* scale : {"1", "1.5", "2"}) {
      SCOPED_TRACE(std::string(screen) + " scale " + scale);
      const pid_t pid = fork();
      if (pid == 0) {
        setenv("TX_FIT_SCREEN", screen, 1);
        setenv("QT_SCALE_FACTOR", scale, 1);
        execl("/proc/self/exe", "window_stacking_test",
              "--gtest_filter=WindowFit.UpdateWindowFitsEveryScreenAndScale", nullptr);
        _exit(127);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
  }
}

}  // namespace
}  // namespace ui
