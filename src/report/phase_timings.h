#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace report {

// Wall time, rows and peak memory of the phases of one run (staging, master refresh,
// synchronisation, record), with the deliberate pauses counted apart. Written as a table with
// --timings FILE for the benchmark; costs nothing worth measuring when nobody asks for it.
class PhaseTimings {
 public:
  struct Phase {
    std::string name;
    double seconds = 0;        // wall time, pauses included
    double pause_seconds = 0;  // time spent in deliberate pauses
    int64_t rows = 0;
    long peak_rss_kb = 0;  // the process's peak resident memory when the phase ended
  };

  // Ends the phase that is running (if any) and starts `name`.
  void Start(const std::string& name);
  // Ends the running phase, crediting it with `rows`.
  void Stop(int64_t rows = 0);
  void AddPause(std::chrono::steady_clock::duration pause);

  const std::vector<Phase>& phases() const { return phases_; }
  // Tab-separated: phase, seconds, pause seconds, rows, rows per second of work, peak RSS in MB.
  bool WriteTable(const std::string& host_path) const;

 private:
  std::vector<Phase> phases_;
  bool running_ = false;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace report
