/*
 * Exchanges bytes with the remote end by polling the UART, with interrupts disabled for as long as
 * the modem lines are up. Connect programs the port and shakes hands; ReceiveByte and SendByte
 * then each raise the lines, wait on the line status and lower them again. The status reads go
 * through Status, which latches a break into broken_, and that flag or a stop request ends the
 * waits.
 */
#include "serial/SerialLink.h"

#include "common/ControlCodes.h"
#include "platform/Uart8250.h"

namespace serial {

using common::ascii::Cr;
using namespace platform::uart8250;

SerialLink::SerialLink(platform::UartPorts& ports, const PortSettings& settings, common::Stop& stop)
    : ports_(ports), settings_(settings), stop_(stop) {}

std::uint8_t SerialLink::Status() {
  std::uint8_t status = ports_.In(static_cast<std::uint16_t>(settings_.baseAddress + LineStatusRegister));
  // Reading the register clears its break bit, so the break has to be kept here or a later poll
  // would miss it.
  if ((status & LineStatusBreak) != 0) broken_ = true;
  return status;
}

void SerialLink::LinesUp() {
  ports_.DisableInterrupts();
  ports_.Out(static_cast<std::uint16_t>(settings_.baseAddress + ModemControlRegister), ModemControlLinesUp);
}

void SerialLink::LinesDown() {
  ports_.Out(static_cast<std::uint16_t>(settings_.baseAddress + ModemControlRegister), 0x00);
  ports_.EnableInterrupts();
}

bool SerialLink::Connect() {
  const std::uint16_t base = settings_.baseAddress;
  auto reg = [base](std::uint16_t offset) { return static_cast<std::uint16_t>(base + offset); };
  ports_.DisableInterrupts();
  // With the divisor latch bit clear, the data register address reaches the receive buffer, so the
  // two reads drop stale bytes that could pass for the answer.
  ports_.Out(reg(LineControlRegister), 0x00);
  ports_.In(reg(DataRegister));
  ports_.In(reg(DataRegister));
  ports_.Out(reg(LineControlRegister), LineControlDivisorLatch);
  // While the latch bit is set, these two addresses take the divisor's low and high bytes: 0x0180
  // goes out as 0x80, then 0x01.
  ports_.Out(reg(DataRegister), static_cast<std::uint8_t>(settings_.divisor & 0xFF));
  ports_.Out(reg(InterruptEnableRegister), static_cast<std::uint8_t>(settings_.divisor >> 8));
  ports_.Out(reg(LineControlRegister), LineControl8N1);
  ports_.Out(reg(InterruptEnableRegister), 0x00);
  ports_.Out(reg(ModemControlRegister), ModemControlLinesUp);

  // A signal seen by the host during the polls ends the handshake unanswered.
  bool ready = false;
  for (int attempt = 0; attempt < HandshakeAttempts && !ready && !Stopped(); ++attempt) {
    ports_.Out(reg(DataRegister), Cr);
    if (trace_ != nullptr) trace_->Sent(Cr);
    for (int poll = 0; poll < PollsPerAttempt && !ready && !Stopped(); ++poll) {
      ready = (Status() & LineStatusDataReady) != 0;
    }
  }
  bool answered = false;
  if (ready && !Stopped()) {
    std::uint8_t answer = ports_.In(reg(DataRegister));
    if (trace_ != nullptr) trace_->Received(answer);
    // The first byte to arrive decides; anything but CR fails the handshake without another
    // attempt.
    answered = answer == Cr;
  }
  ports_.Out(reg(ModemControlRegister), 0x00);
  ports_.EnableInterrupts();
  return answered;
}

std::uint8_t SerialLink::ReceiveByte() {
  if (Stopped()) return 0;
  LinesUp();
  for (;;) {
    // Comparing with the whole mask demands that the full chord is held, not just one of its keys.
    if ((ports_.ShiftState() & AbortChord) == AbortChord) stop_.AbortChord();
    if (Stopped()) {  // the chord, or a signal the host saw while the line was silent
      LinesDown();
      return 0;
    }
    // A byte that came with the break is already one the cut command must not take.
    if ((Status() & LineStatusDataReady) != 0 && !broken_) break;
  }
  std::uint8_t byte = ports_.In(static_cast<std::uint16_t>(settings_.baseAddress + DataRegister));
  LinesDown();
  if (trace_ != nullptr) trace_->Received(byte);
  return byte;
}

void SerialLink::SendByte(std::uint8_t byte) {
  if (Stopped()) return;
  LinesUp();
  ports_.Out(static_cast<std::uint16_t>(settings_.baseAddress + DataRegister), byte);
  // Waiting after the write keeps the lines up until the UART has taken the byte on from its
  // holding register.
  while ((Status() & LineStatusTransmitHoldingEmpty) == 0 && !Stopped()) {
  }
  LinesDown();
  if (trace_ != nullptr) trace_->Sent(byte);
}

void SerialLink::SendCounted(const common::CountedString<80>& text) {
  // An empty text still sends its length, a single 0.
  SendByte(text.Length());
  for (std::size_t i = 0; i < text.Length(); ++i) SendByte(text[i]);
}

}  // namespace serial
