#pragma once

#include <string>

namespace ui {

// The estimate of the time a run has left, from the time it has taken to reach `percent`:
// "남은 시간 약 N분" (whole minutes, rounded up), "남은 시간 약 N시간 M분" from an hour on,
// "남은 시간 1분 미만" under a minute. Empty when `percent` gives nothing to go by (0 or less) or
// the run is done (100 or more).
std::string RemainingTimeText(long long elapsed_ms, int percent);

}  // namespace ui
