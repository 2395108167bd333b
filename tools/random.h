#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tools {

// A seeded generator for test data (splitmix64): small, fast, and the same sequence on every
// platform, which the standard distributions do not promise.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A whole number in [0, n).
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
  // True with the given probability.
  bool Chance(double probability) { return (Next() >> 11) * 0x1.0p-53 < probability; }
  template <typename T>
  void Shuffle(std::vector<T>* items) {
    for (int i = static_cast<int>(items->size()) - 1; i > 0; --i) {
      std::swap((*items)[i], (*items)[Below(i + 1)]);
    }
  }

 private:
  uint64_t state_;
};

}  // namespace tools
