/*
 * Gives the real local time and real pauses for the Clock interface; a pause of zero or less
 * returns at once.
 */
#include "platform/clock.h"

#include <chrono>
#include <thread>

namespace platform {

std::tm SystemClock::Now() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

void SystemClock::SleepMs(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace platform
