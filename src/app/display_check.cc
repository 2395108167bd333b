/*
 * Picks windows or the terminal from DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM. With neither
 * display named, it returns the default: the terminal, with no note. Wayland, or a Qt platform
 * without xcb in its name, goes straight to windows; otherwise the X display is opened once as a
 * probe.
 */
#include "app/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

namespace app {
namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool XDisplayOpens(const std::string& name) {
  xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
  const bool opened = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);  // also frees a connection in error
  return opened;
}

}  // namespace

DisplayChoice ChooseDisplay() {
  const std::string x = Variable("DISPLAY");
  const std::string wayland = Variable("WAYLAND_DISPLAY");
  const std::string platform = Variable("QT_QPA_PLATFORM");
  if (x.empty() && wayland.empty()) return {};
  if (!wayland.empty() || (!platform.empty() && platform.find("xcb") == std::string::npos)) {
    return {true, ""};
  }
  if (XDisplayOpens(x)) return {true, ""};
  return {false, "Cannot open the display \"" + x + "\"; running in the terminal."};
}

}  // namespace app
