#pragma once

#include <cstdint>
#include <string_view>

namespace serial {

// Observes every byte that crosses the line, for the user's byte trace.
class LineTrace {
 public:
  virtual ~LineTrace() = default;
  virtual void Received(std::uint8_t byte) = 0;
  virtual void Sent(std::uint8_t byte) = 0;
  // A command begins: its name and the names of its arguments as they will arrive.
  virtual void BeginCommand(std::string_view name, std::string_view arguments) = 0;
};

}  // namespace serial
