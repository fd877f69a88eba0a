#pragma once

#include <cstdint>
#include <span>

namespace soak {

// A small generator of our own (splitmix64), so that a seed replays the same
// run on every compiler and library.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // From 0 to bound - 1; bound must be above 0.
  std::uint32_t Below(std::uint32_t bound) { return static_cast<std::uint32_t>(Next() % bound); }
  // From low to high, both included.
  int Between(int low, int high) { return low + static_cast<int>(Below(static_cast<std::uint32_t>(high - low + 1))); }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }
  // True with the chance percent / 100.
  bool Percent(int percent) { return Below(100) < static_cast<std::uint32_t>(percent); }
  template <typename T>
  const T& Pick(std::span<const T> items) {
    return items[Below(static_cast<std::uint32_t>(items.size()))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace soak
