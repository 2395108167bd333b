#pragma once

#include <cstdint>
#include <string>

namespace toolkit {

// Progress of a long toolkit operation (backup, copy, migration), shown by the caller. The
// operation asks Advance() after each batch; false stops it, and it then fails with kStopped,
// leaving no target that could pass for complete.
class Progress {
 public:
  virtual ~Progress() = default;
  // A new stage of `total` units (0 when the total is unknown).
  virtual void Stage(const std::string& what, int64_t total) = 0;
  // `done` units of the current stage are finished; false asks the operation to stop.
  virtual bool Advance(int64_t done) = 0;
};

// A progress that shows nothing and never stops.
class NoProgress : public Progress {
 public:
  void Stage(const std::string&, int64_t) override {}
  bool Advance(int64_t) override { return true; }
};

// The number of the status an operation ends with when its progress asked it to stop.
inline constexpr int32_t kStopped = 9;

}  // namespace toolkit
