#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/TraceSink.h"
#include "serial/LineTrace.h"

namespace serial {

// One line per byte: "1234.567 <- 0A SetCursor", written as it happens so
// that a trace of a program that was killed ends with the last byte. Only the
// code after DC1 waits until the dispatcher names its command.
class ProtocolTrace : public LineTrace {
 public:
  explicit ProtocolTrace(platform::TraceSink& sink) : sink_(sink) {}
  ~ProtocolTrace() override { Flush(); }

  void Received(std::uint8_t byte) override;
  void Sent(std::uint8_t byte) override;
  void BeginCommand(std::string_view name, std::string_view arguments) override;
  void EndCommand() override;
  // DTR (bit 0) and RTS (bit 1) as the serial device was given them.
  void ModemLines(std::uint8_t lines);
  void Flush();

 private:
  void StartLine(std::string_view direction);
  void Start(std::string_view direction, std::uint8_t byte);
  void Append(std::string_view text);
  void AppendCharacter(std::uint8_t byte);
  std::string_view NextArgumentName();

  platform::TraceSink& sink_;
  std::array<char, 160> line_{};
  std::size_t length_ = 0;
  bool inCommand_ = false;
  bool codeNext_ = false;
  std::string_view arguments_;  // names still to come
};

}  // namespace serial
