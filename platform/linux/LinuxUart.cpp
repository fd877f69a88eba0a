#include "platform/linux/LinuxUart.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Uart8250.h"
#include "platform/linux/HostSignals.h"

namespace platform::linux_host {
namespace {

using namespace platform::uart8250;
using namespace std::chrono_literals;

// The serial device, the signal wake pipe and the shift-state change descriptors.
constexpr std::size_t MaxWatched = 18;

}  // namespace

LinuxUart::LinuxUart(const HostSettings& settings, ShiftStateSource& shiftState, HostExit& exit,
                     std::function<void()> beforeSleep)
    : settings_(settings), shiftState_(shiftState), exit_(exit), beforeSleep_(std::move(beforeSleep)) {}

void LinuxUart::OpenDevice(std::uint16_t base) {
  opened_ = true;
  const std::string* path = settings_.SerialDeviceAt(base);
  if (path == nullptr) {
    char text[64];
    std::snprintf(text, sizeof text, "Kein serielles Ger\xc3\xa4t f\xc3\xbcr die Portadresse %Xh", base);
    device_.Refuse(text);
    return;
  }
  device_.Open(*path, static_cast<int>(path - settings_.serialDevices.data()) + 1);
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
      if (device_.DrivesModemLines()) EndOfSending();
      device_.SetModemLines(value & ModemControlLinesUp);
      EndSilentRun();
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
  EndSilentRun();
  return lastByte_;
}

std::uint8_t LinuxUart::LineStatus() {
  if (readsSinceTransmit_ < 2 && ++readsSinceTransmit_ == 2) EndOfSending();
  const bool full = sendingCount_ == sending_.size();
  if (receivedNext_ == receivedEnd_ || full) SilentRead();
  std::uint8_t status = 0;
  if (receivedNext_ != receivedEnd_) status |= LineStatusDataReady;
  if (sendingCount_ < sending_.size()) status |= LineStatusTransmitHoldingEmpty;
  return status;
}

void LinuxUart::Transmit(std::uint8_t byte) {
  EndSilentRun();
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

// One non-blocking exchange with the kernel; true when a byte moved.
bool LinuxUart::Transfer() {
  bool moved = false;
  if (receivedNext_ == receivedEnd_) {
    receivedNext_ = 0;
    receivedEnd_ = device_.Read(received_.data(), received_.size());
    moved = receivedEnd_ > 0;
  }
  return Drain() || moved;
}

// A status read that finds nothing new. Most of them cost nothing; every
// thousandth of a fresh silent stretch looks at the kernel and sleeps briefly,
// and once the stretch is long, every one sleeps, each longer up to the cap.
void LinuxUart::SilentRead() {
  ++silentReads_;
  bool quick = silentReads_ <= QuickReads;
  if (quick && silentReads_ % QuickSleepEvery != 0) return;
  if (Transfer()) {
    EndSilentRun();
    return;
  }
  WatchLine();
  if (!sleptThisRun_) {
    sleptThisRun_ = true;
    if (beforeSleep_) beforeSleep_();
  }
  int cap = shiftState_.NeedsPolling() ? PolledSleepCapMs : SignalledSleepCapMs;
  if (device_.Lost()) cap = std::min(cap, ReopenEveryMs);
  if (!quick) sleepMs_ = std::min(sleepMs_ * 2, cap);
  short events = Sleep(quick ? QuickSleepMs : sleepMs_);
  if (events == 0) return;
  if (Transfer()) {
    EndSilentRun();
  } else if (events & (POLLERR | POLLHUP | POLLNVAL)) {
    device_.Failed(EIO);  // a device that reports trouble but yields nothing would keep every poll awake
  }
}

// Sleeps until something is ready or the time is up; the poll events of the serial device.
short LinuxUart::Sleep(int milliseconds) {
  std::array<pollfd, MaxWatched> watched{};
  std::size_t count = 0;
  int serialAt = -1;
  int wakeAt = -1;
  short serialEvents = static_cast<short>((receivedNext_ == receivedEnd_ ? POLLIN : 0) | (sendingCount_ > 0 ? POLLOUT : 0));
  if (device_.Usable() && serialEvents != 0) {
    serialAt = static_cast<int>(count);
    watched[count++] = {device_.Fd(), serialEvents, 0};
  }
  if (int wake = HostSignals::WakeFd(); wake >= 0 && !ignoreWakeFd_) {
    wakeAt = static_cast<int>(count);
    watched[count++] = {wake, POLLIN, 0};
  }
  std::size_t shiftFrom = count;
  for (int fd : shiftState_.ChangeFds()) {
    if (count < watched.size()) watched[count++] = {fd, POLLIN, 0};
  }
  int ready = poll(watched.data(), count, milliseconds);
  exit_.ExitOnSignal();
  if (ready < 0 && errno == EINTR) WokenBySignal();
  if (ready <= 0) return 0;
  if (wakeAt >= 0 && watched[wakeAt].revents != 0) WokenBySignal();
  for (std::size_t i = shiftFrom; i < count; ++i) {
    if (watched[i].revents != 0) {
      shiftState_.TakeChanges();
      shiftFresh_ = {};
      break;
    }
  }
  return serialAt >= 0 ? watched[serialAt].revents : 0;
}

void LinuxUart::WokenBySignal() {
  exit_.ExitOnSignal();
  if (beforeSleep_) beforeSleep_();
  // A hook that leaves the wake pipe full would end every later sleep at once.
  pollfd wake{HostSignals::WakeFd(), POLLIN, 0};
  if (wake.fd >= 0 && poll(&wake, 1, 0) > 0) ignoreWakeFd_ = true;
}

// Runs in the sleeps of a silent line, the only place where a device that
// went away can be missed: the driver waits there, a byte or the chord ends it.
void LinuxUart::WatchLine() {
  if (!device_.Lost()) return;
  auto now = std::chrono::steady_clock::now();
  if (!outage_) {
    outage_ = true;
    nextReopen_ = now + std::chrono::milliseconds(ReopenEveryMs);
    std::string text = "zebterm: Verbindung zu " + device_.Path() + " unterbrochen";
    if (!device_.LostCause().empty()) text += " (" + device_.LostCause() + ")";
    Notify(text + " \xe2\x80\x93 warte auf das Ger\xc3\xa4t");
    return;
  }
  if (now < nextReopen_) return;
  nextReopen_ = now + std::chrono::milliseconds(ReopenEveryMs);
  if (!device_.Reopen()) return;
  outage_ = false;
  Notify("");
}

void LinuxUart::Notify(std::string_view text) {
  if (lineNotice_) lineNotice_(text);
}

void LinuxUart::EndSilentRun() {
  silentReads_ = 0;
  sleepMs_ = QuickSleepMs;
  sleptThisRun_ = false;
  ignoreWakeFd_ = false;
}

std::uint8_t LinuxUart::ShiftState() {
  EndOfSending();
  auto asked = std::chrono::steady_clock::now();
  if (asked < shiftFresh_) return shiftHeld_;
  shiftHeld_ = shiftState_.Read();
  auto answered = std::chrono::steady_clock::now();
  // A source that is slow to ask (a remote X display) is asked less often, so
  // it cannot hold up the line.
  std::chrono::steady_clock::duration cost = answered - asked;
  shiftFresh_ = answered + std::clamp<std::chrono::steady_clock::duration>(8 * cost, 1ms, 100ms);
  return shiftHeld_;
}

}  // namespace platform::linux_host
