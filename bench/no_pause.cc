// Preloaded by run_bench.sh --no-pauses: sleeps return at once, so a profiling run of the update
// spends no time in its deliberate pauses. The runs of the published table never use it.
#include <time.h>

extern "C" int clock_nanosleep(clockid_t, int, const struct timespec*, struct timespec*) {
  return 0;
}

extern "C" int nanosleep(const struct timespec*, struct timespec*) { return 0; }
