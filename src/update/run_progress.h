#pragma once

#include <string>

namespace update {

// What an update procedure shows while it runs: the status labels and the progress display of the
// update window (or whatever stands in for it).
class RunProgress {
 public:
  virtual ~RunProgress() = default;
  // The window as it looks while an update runs: buttons disabled, busy pointer, animation.
  virtual void BeginRun() = 0;
  // Sets a status label (lab메세지 / Label2) and repaints; `throttled` repaints at most about 30
  // times a second, for the row loops.
  virtual void SetMessage(const std::string& text, bool throttled) = 0;
  virtual void SetProgressLabel(const std::string& text, bool throttled) = 0;
  // The progress display at `percent`.
  virtual void Progress(int percent) = 0;
  // Lets pending window events run (DoEvents), at most about 30 times a second.
  virtual void DoEvents() = 0;
  // A batch was committed: waits `ms` milliseconds (0: not at all) while the window keeps painting
  // and can be moved; user input waits until the pause is over.
  virtual void Pause(int ms) = 0;
  virtual void SetBusy(bool busy) = 0;
  // Closes the window (the user stopped the run).
  virtual void Close() = 0;
};

}  // namespace update
