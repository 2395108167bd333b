#pragma once

#include <sys/types.h>

#include <string>

namespace ui {

// Xvfb and a window manager (openbox, else matchbox), started for a test and stopped after it: the
// offscreen platform of the other ui tests draws every window on its own, stacks and frames
// nothing.
class XSession {
 public:
  XSession() = default;
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;
  ~XSession();

  // Starts both on a screen of `screen` pixels ("1024x768"); false with `why` when they cannot be.
  bool Start(std::string* why, const std::string& screen = "1024x768");
  const std::string& display() const { return display_; }

 private:
  pid_t xvfb_ = -1, wm_ = -1;
  std::string display_;
};

// Lets Qt and the window manager settle for `ms`.
void Settle(int ms);

}  // namespace ui
