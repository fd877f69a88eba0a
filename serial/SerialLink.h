#pragma once

#include <cstdint>

#include "common/CountedString.h"
#include "common/Stop.h"
#include "platform/UartPorts.h"
#include "serial/LineTrace.h"
#include "serial/PortSettings.h"

namespace serial {

// The PC's end of the line, driven by polling the UART's registers. DTR and
// RTS are up only while one byte is awaited or sent, so the remote system can
// tell when the PC is ready for the next one.
//
// Once the program is stopping, nothing more crosses the line: ReceiveByte
// returns 0 at once without reading and SendByte sends nothing, so every
// command unwinds; a command must look at Stopped() before it acts on what it
// received.
//
// A line that was broken (the UART reports a break: the device went away) is
// stopped in the same way until the byte loop begins afresh: the command it
// cut cannot tell its own bytes from the ones sent after the line came back,
// so it acts on nothing and sends nothing more.
class SerialLink {
 public:
  SerialLink(platform::UartPorts& ports, const PortSettings& settings, common::Stop& stop);

  // The handshake alone: the keys typed meanwhile are the caller's to discard.
  bool Connect();
  std::uint8_t ReceiveByte();
  void SendByte(std::uint8_t byte);
  bool Stopped() const { return stop_.Requested() || broken_; }
  // The line was broken since the byte loop last began afresh.
  bool Broken() const { return broken_; }
  void BeginAfresh() { broken_ = false; }
  template <std::size_t N>
  void SendString(const common::CountedString<N>& text) {
    SendCounted(common::CountedString<80>{text.View()});
  }

  void SetTrace(LineTrace* trace) { trace_ = trace; }
  LineTrace* Trace() const { return trace_; }

  static constexpr int HandshakeAttempts = 8;
  static constexpr int PollsPerAttempt = 10000;

 private:
  void SendCounted(const common::CountedString<80>& text);
  std::uint8_t Status();
  void LinesUp();
  void LinesDown();

  platform::UartPorts& ports_;
  const PortSettings& settings_;
  common::Stop& stop_;
  LineTrace* trace_ = nullptr;
  bool broken_ = false;
};

}  // namespace serial
