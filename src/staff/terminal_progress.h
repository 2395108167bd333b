#pragma once

#include <cstdint>
#include <string>

#include "toolkit/progress.h"

namespace staff {

// Progress as one redrawn line on stderr; Ctrl-C (SIGINT) or SIGTERM asks the operation to stop,
// which then ends without leaving a half-made target.
class TerminalProgress : public toolkit::Progress {
 public:
  TerminalProgress();  // installs the signal handlers
  ~TerminalProgress() override;

  void Stage(const std::string& what, int64_t total) override;
  bool Advance(int64_t done) override;
  static bool stop_requested();

 private:
  void Draw(int64_t done);
  std::string stage_;
  int64_t total_ = 0;
  bool drawn_ = false;
};

}  // namespace staff
