#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

// Where the byte trace goes: a clock since start and whole lines.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual std::uint64_t MicrosecondsSinceStart() = 0;
  virtual void WriteLine(std::string_view line) = 0;
};

}  // namespace platform
