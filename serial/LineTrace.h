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
  // The byte just received was the code of this command; its arguments
  // arrive under these names (a name ending in '*' covers all the rest).
  virtual void BeginCommand(std::string_view name, std::string_view arguments) = 0;
  virtual void EndCommand() = 0;
};

}  // namespace serial
