#pragma once

#include <string>

namespace app {

// Whether the windows can open, and when they cannot although a display is named, a one-line note
// that tells why the program runs in the terminal instead.
struct DisplayChoice {
  bool windows = false;
  std::string note;
};

// Decides from the environment. An X display named by DISPLAY is opened once (and closed) before
// Qt sees it, because Qt ends the process with SIGABRT when its display cannot be opened. A
// Wayland session, or a Qt platform other than xcb named by QT_QPA_PLATFORM, is left to Qt.
DisplayChoice ChooseDisplay();

}  // namespace app
