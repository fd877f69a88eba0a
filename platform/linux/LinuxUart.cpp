#include "platform/linux/LinuxUart.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/Uart8250.h"
#include "platform/linux/HostSignals.h"

namespace platform::linux_host {

using namespace platform::uart8250;

LinuxUart::LinuxUart(const HostSettings& settings, ShiftStateSource& shiftState, common::Stop& stop,
                     std::function<void()> beforeSleep)
    : settings_(settings), stop_(stop), waiter_(device_, shiftState, stop, outage_) {
  waiter_.BeforeSleep(std::move(beforeSleep));
}

void LinuxUart::OpenDevice(std::uint16_t base) {
  opened_ = true;
  const std::string* path = settings_.SerialDeviceAt(base);
  if (path == nullptr) {
    char text[64];
    std::snprintf(text, sizeof text, "Kein serielles Ger\xc3\xa4t f\xc3\xbcr die Portadresse %Xh", base);
    device_.Refuse(text);
    return;
  }
  com_ = static_cast<int>(path - settings_.serialDevices.data()) + 1;
  device_.Open(*path, com_);
}

LinuxUart::PortView LinuxUart::Port() const {
  if (com_ == 0) return {};
  return {com_, device_.Path(), divisor_ != 0 && !latched_ ? 115200 / divisor_ : 0};
}

std::uint8_t LinuxUart::In(std::uint16_t port) {
  int offset = port & 7;
  if (latched_ && offset == DataRegister) return static_cast<std::uint8_t>(divisor_ & 0xFF);
  if (latched_ && offset == InterruptEnableRegister) return static_cast<std::uint8_t>(divisor_ >> 8);
  switch (offset) {
    case DataRegister:
      return TakeByte();
    case LineControlRegister:
      return lineControl_;
    case ModemControlRegister:
      return modemControl_;
    case LineStatusRegister:
      return LineStatus();
    default:
      return 0;
  }
}

void LinuxUart::Out(std::uint16_t port, std::uint8_t value) {
  if (!opened_) OpenDevice(static_cast<std::uint16_t>(port & ~7u));
  WriteRegister(port & 7, value);
}

void LinuxUart::WriteRegister(int offset, std::uint8_t value) {
  if (latched_ && offset == DataRegister) {
    divisor_ = static_cast<std::uint16_t>((divisor_ & 0xFF00) | value);
    return;
  }
  if (latched_ && offset == InterruptEnableRegister) {
    divisor_ = static_cast<std::uint16_t>((divisor_ & 0x00FF) | (value << 8));
    return;
  }
  switch (offset) {
    case DataRegister:
      Transmit(value);
      break;
    case LineControlRegister:
      lineControl_ = value;
      latched_ = (value & LineControlDivisorLatch) != 0;
      if (!latched_) device_.SetLineFormat(divisor_, value);
      break;
    case ModemControlRegister:
      modemControl_ = value;
      // Held lines reach the device only where the driver waits (GiveEdge, Flush).
      if (settings_.exactLines) SendLines(value & ModemControlLinesUp);
      waiter_.EndSilentRun();
      break;
    default:  // no interrupts are used, there is no FIFO to set up
      break;
  }
}

std::uint8_t LinuxUart::TakeByte() {
  // Reading an empty receiver takes what the kernel holds by now, as the chip would.
  if (receivedNext_ == receivedEnd_) Transfer();
  if (receivedNext_ == receivedEnd_) return lastByte_;
  lastByte_ = received_[receivedNext_++];
  waiter_.EndSilentRun();
  return lastByte_;
}

std::uint8_t LinuxUart::LineStatus() {
  if (readsSinceTransmit_ < 2 && ++readsSinceTransmit_ == 2) EndOfSending();
  const bool full = sendingCount_ == sending_.size();
  // The first read after a byte is the driver's look at the holding register, no wait.
  const bool holdingCheck = readsSinceTransmit_ == 1;
  if ((receivedNext_ == receivedEnd_ && !holdingCheck) || full) waiter_.SilentRead(*this);
  std::uint8_t status = 0;
  if (device_.Losses() != lossesShown_) {
    // What was held from before the outage belongs to the command it cut.
    lossesShown_ = device_.Losses();
    receivedNext_ = receivedEnd_;
    status |= LineStatusBreak;
  }
  if (receivedNext_ != receivedEnd_) status |= LineStatusDataReady;
  if (sendingCount_ < sending_.size()) status |= LineStatusTransmitHoldingEmpty;
  return status;
}

void LinuxUart::Transmit(std::uint8_t byte) {
  waiter_.EndSilentRun();
  readsSinceTransmit_ = 0;
  // Only a byte written without waiting for the holding register can find
  // the queue full; a chip would overwrite it, here it waits its turn.
  if (sendingCount_ < sending_.size()) sending_[sendingCount_++] = byte;
  offered_ = false;
  if (sendingCount_ == sending_.size()) EndOfSending();
}

// Once per stretch of sending; bytes the kernel has no room for yet are
// offered again while the driver waits (SilentRead, with the sleep watching
// for room).
void LinuxUart::EndOfSending() {
  if (offered_) return;
  offered_ = true;
  Drain();
}

bool LinuxUart::Drain() {
  if (sendingCount_ == 0) return false;
  std::size_t put = device_.Write(sending_.data(), sendingCount_);
  std::memmove(sending_.data(), sending_.data() + put, sendingCount_ - put);
  sendingCount_ -= put;
  return put > 0;
}

// One non-blocking exchange with the kernel; true when a byte moved. A signal
// is looked at here too, so a stream that never lets the line fall silent
// cannot keep it from being seen.
bool LinuxUart::Transfer() {
  HostSignals::StopOnSignal(stop_);
  bool moved = false;
  if (receivedNext_ == receivedEnd_) {
    receivedNext_ = 0;
    receivedEnd_ = device_.Read(received_.data(), received_.size());
    moved = receivedEnd_ > 0;
  }
  return Drain() || moved;
}

void LinuxUart::SendLines(std::uint8_t lines) {
  if (!device_.DrivesModemLines()) {
    device_.SetModemLines(lines);  // the first try finds out whether there are any
    return;
  }
  EndOfSending();  // bytes and line changes keep their order on the device
  const int before = device_.ModemLines();
  device_.SetModemLines(lines);
  if (device_.ModemLines() != before && device_.ModemLines() >= 0 && linesSent_) linesSent_(lines);
}

// What the driver last wrote, before a wait away from the line: while the
// program cannot take a byte, the remote system sees the lines down.
void LinuxUart::Flush() {
  waiter_.ShiftStateMayBeOld();
  EndOfSending();
  if (!settings_.exactLines) SendLines(modemControl_ & ModemControlLinesUp);
}

int LinuxUart::EdgeGraceMs() {
  if (settings_.exactLines || (modemControl_ & ModemControlLinesUp) == 0 || !device_.DrivesModemLines()) return -1;
  if (device_.ModemLines() != ModemControlLinesUp || edgeRemote_) return 0;
  // A remote that sends while the lines are up has its next byte on the way:
  // a few byte times, and never less than a USB adapter's packet delay.
  const int byteMicros = 10 * 1000000 / (115200 / std::max<int>(divisor_, 1));
  return std::max(2, (3 * byteMicros + 999) / 1000);
}

void LinuxUart::GiveEdge() {
  if (device_.ModemLines() == ModemControlLinesUp) SendLines(0);
  SendLines(ModemControlLinesUp);
  // Nothing arrived while the lines went down and up: this remote sends when
  // it sees a rising edge, so its next wait need not wait for a byte first.
  edgeRemote_ = !Transfer();
}

void LinuxUart::WaitEndedWithoutEdge() { edgeRemote_ = false; }

short LinuxUart::PollEvents() const {
  return static_cast<short>((receivedNext_ == receivedEnd_ ? POLLIN : 0) | (sendingCount_ > 0 ? POLLOUT : 0));
}

// A wait for a byte begins here: what was sent goes first.
std::uint8_t LinuxUart::ShiftState() {
  EndOfSending();
  return waiter_.ShiftState();
}

}  // namespace platform::linux_host
