// The windows under a real X server with a window manager, where the offscreen platform of the
// other ui tests draws every window on its own: how they stack, and how the update window fits
// screens of several sizes and scales.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>
#include <QPushButton>
#include <QWindow>

#include "recording_events.h"
#include "ui/qt/qt_ui.h"
#include "ui/qt/update_window.h"
#include "ui/qt/wait_window.h"

namespace ui {
namespace {

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::filesystem::path candidate =
        std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& display, int keep_fd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  for (int fd = 3; fd < 256; ++fd) {
    if (fd != keep_fd) close(fd);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Whether a window manager has announced itself on the display (EWMH's supporting-WM check).
bool WindowManagerRunning(const std::string& display) {
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  bool found = false;
  if (xcb_connection_has_error(connection) == 0) {
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
      xcb_get_property_reply_t* property = xcb_get_property_reply(
          connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
          nullptr);
      found = property != nullptr && xcb_get_property_value_length(property) > 0;
      free(property);
    }
    free(atom);
  }
  xcb_disconnect(connection);
  return found;
}

// Xvfb and a window manager, started for the test and stopped after it.
class XSession {
 public:
  bool Start(std::string* why, const std::string& screen = "1024x768") {
    const std::string xvfb = FindProgram("Xvfb");
    std::string wm = FindProgram("openbox");
    if (wm.empty()) wm = FindProgram("matchbox-window-manager");
    if (xvfb.empty() || wm.empty()) {
      *why =
          "Xvfb and openbox (or matchbox-window-manager) are not installed; scripts/setup.sh "
          "installs them";
      return false;
    }
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    xvfb_ = Spawn({xvfb, "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", screen + "x24",
                   "-nolisten", "tcp"},
                  "", pipe_fds[1]);
    close(pipe_fds[1]);
    // Xvfb writes the display's number, then a line end; the pipe must stay open for both.
    std::string number;
    char c;
    while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(pipe_fds[0]);
    if (number.empty()) {
      *why = "Xvfb did not start";
      return false;
    }
    display_ = ":" + number;
    // A window manager started while the new server still sets itself up may not get in: it is
    // started again until it announces itself.
    for (int i = 0; i < 100 && !WindowManagerRunning(display_); ++i) {
      if (wm_ < 0 || waitpid(wm_, nullptr, WNOHANG) == wm_) wm_ = Spawn({wm}, display_);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!WindowManagerRunning(display_)) {
      *why = "the window manager did not come up on " + display_;
      return false;
    }
    return true;
  }
  ~XSession() {
    Stop(wm_);
    Stop(xvfb_);
  }
  const std::string& display() const { return display_; }

 private:
  pid_t xvfb_ = -1, wm_ = -1;
  std::string display_;
};

// Lets Qt and the window manager settle for `ms`.
void Settle(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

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
