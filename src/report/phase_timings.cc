/*
 * Records the phases of a run one after another in a vector. Start closes any running phase and
 * opens the next; Stop stamps the phase's wall time, its row count and the process's peak memory
 * so far. AddPause counts only toward a running phase, and WriteTable writes one tab-separated
 * line per phase.
 */
#include "report/phase_timings.h"

#include <sys/resource.h>

#include <cstdio>

namespace report {
namespace {

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is the peak of the whole process so far, in kilobytes on Linux, so it never falls
  // from one phase to the next.
  return usage.ru_maxrss;
}

}  // namespace

void PhaseTimings::Start(const std::string& name) {
  if (running_) Stop();
  phases_.push_back(Phase{name});
  started_ = std::chrono::steady_clock::now();
  running_ = true;
}

void PhaseTimings::Stop(int64_t rows) {
  if (!running_) return;
  Phase& phase = phases_.back();
  phase.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  phase.rows = rows;
  phase.peak_rss_kb = PeakRssKb();
  running_ = false;
}

void PhaseTimings::AddPause(std::chrono::steady_clock::duration pause) {
  if (running_) phases_.back().pause_seconds += std::chrono::duration<double>(pause).count();
}

bool PhaseTimings::WriteTable(const std::string& host_path) const {
  FILE* out = std::fopen(host_path.c_str(), "w");
  if (out == nullptr) return false;
  std::fprintf(out, "phase\tseconds\tpause_seconds\trows\trows_per_second\tpeak_rss_mb\n");
  for (const Phase& p : phases_) {
    const double work = p.seconds - p.pause_seconds;
    // The rate uses the time without pauses. For example, 10 s with 2 s paused and 4000 rows gives
    // 500 rows per second. No rows, or no working time, gives 0 instead of a division by zero.
    const double rate = work > 0 && p.rows > 0 ? p.rows / work : 0;
    std::fprintf(out, "%s\t%.3f\t%.3f\t%lld\t%.0f\t%.1f\n", p.name.c_str(), p.seconds,
                 p.pause_seconds, static_cast<long long>(p.rows), rate, p.peak_rss_kb / 1024.0);
  }
  return std::fclose(out) == 0;
}

}  // namespace report
