/*
 * Starts a private X display for the window tests and later tears it down. XSession::Start finds
 * Xvfb and a window manager on PATH, launches Xvfb with -displayfd and reads the display number it
 * picked through a pipe. It then keeps launching the window manager until the manager announces
 * itself through the EWMH check property on the root window. The destructor stops the manager
 * before the server. Settle runs Qt's event loop for a given time so that windows can be mapped
 * and painted.
 */
#include "x_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace ui {

namespace {

// Tries each PATH entry in turn and returns the first executable match, or an empty string if
// none; when PATH is unset it searches "/usr/bin:/bin".
std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  // Using <= makes the entry after the last colon get visited too: for "/a:/b" it tries /a, then
  // /b, then stops at start 6.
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
  // The parent, or a failed fork's −1, returns at once; only the child continues.
  if (pid != 0) return pid;
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  // The child closes every inherited descriptor from 3 to 255 except keep_fd, so Xvfb keeps only
  // the pipe's write end.
  for (int fd = 3; fd < 256; ++fd) {
    if (fd != keep_fd) close(fd);
  }
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  // If execv fails, the child exits with 127 without running the parent's cleanup.
  _exit(127);
}

void Stop(pid_t pid) {
  // Ids of zero or below, such as −1 from a failed fork, are skipped.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Whether a window manager has announced itself on the display (EWMH's supporting-WM check).
bool WindowManagerRunning(const std::string& display) {
  // xcb_connect returns a connection object even when it fails, so the error is checked on that
  // object, and it is disconnected either way.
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
      // The manager is present when the root window holds at least one window id under that atom.
      found = property != nullptr && xcb_get_property_value_length(property) > 0;
      free(property);
    }
    free(atom);
  }
  xcb_disconnect(connection);
  return found;
}

}  // namespace

bool XSession::Start(std::string* why, const std::string& screen) {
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
  // With -displayfd, Xvfb chooses a free display number and writes it to the given descriptor; the
  // screen is, for example, "1024x600x24".
  xvfb_ = Spawn({xvfb, "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", screen + "x24",
                 "-nolisten", "tcp"},
                "", pipe_fds[1]);
  // The parent closes its copy of the write end, so the read below sees end of file if Xvfb exits
  // without writing.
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
    // The manager is launched again when none is running or the last one has exited (WNOHANG reaps
    // it); this retries for at most 100 × 100 ms.
    if (wm_ < 0 || waitpid(wm_, nullptr, WNOHANG) == wm_) wm_ = Spawn({wm}, display_);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!WindowManagerRunning(display_)) {
    *why = "the window manager did not come up on " + display_;
    return false;
  }
  return true;
}

XSession::~XSession() {
  // The manager is stopped while its display still exists.
  Stop(wm_);
  Stop(xvfb_);
}

// Lets Qt and the window manager settle for `ms`.
void Settle(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    // Each pass handles events for at most 20 ms, then sleeps 10 ms, until the time is up.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace ui
