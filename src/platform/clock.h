#pragma once

#include <ctime>

namespace platform {

// Local time and pauses. Tests substitute a fixed clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::tm Now() const = 0;  // local time
  virtual void SleepMs(int milliseconds) = 0;
};

class SystemClock : public Clock {
 public:
  std::tm Now() const override;
  void SleepMs(int milliseconds) override;
};

}  // namespace platform
