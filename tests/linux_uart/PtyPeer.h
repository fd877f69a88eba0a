/*
 * Shared helpers for the UART tests. PtyPeer opens a pty and gives out the slave path, which goes
 * into the settings of the UART under test. Driver then works that UART through its registers in a
 * fixed order, while the test reads and writes the master end. FakeShiftState stands in for the
 * keyboard, and its fields are atomic because tests press keys from a second thread.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/Stop.h"
#include "platform/linux/LinuxUart.h"
#include "platform/Uart8250.h"
#include "platform/posixfile/WriteAll.h"

namespace linux_uart_test {

using namespace std::chrono_literals;

// The remote system's end of a pty; the UART under test opens the other end.
class PtyPeer {
 public:
  PtyPeer() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The slave can be opened only after grantpt and unlockpt. If a step fails, the path stays
    // empty.
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) slavePath_ = ptsname(master_);
  }
  ~PtyPeer() { Close(); }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& SlavePath() const { return slavePath_; }
  int Master() const { return master_; }
  void Close() {
    if (master_ >= 0) close(master_);
    // Resetting the descriptor lets a test hang up early without the destructor closing the same
    // number again.
    master_ = -1;
  }

  void Write(const std::vector<std::uint8_t>& bytes) const { platform::posixfile::WriteAll(master_, bytes); }
  // Up to count bytes, waiting at most timeout for each next one.
  std::vector<std::uint8_t> Read(std::size_t count, std::chrono::milliseconds timeout = 1000ms) const {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
      pollfd ready{master_, POLLIN, 0};
      // The timeout starts anew for each chunk, so a slow but steady sender can keep Read going
      // for longer than timeout.
      if (poll(&ready, 1, static_cast<int>(timeout.count())) <= 0) break;
      std::uint8_t chunk[4096];
      // Taking no more than is still missing leaves later bytes in the pty for the next Read.
      ssize_t got = read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
      if (got <= 0) break;
      bytes.insert(bytes.end(), chunk, chunk + got);
    }
    return bytes;
  }

 private:
  int master_ = -1;
  std::string slavePath_;
};

class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zebuart.XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDirectory() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The register traffic of the line driver, so the UART is used as it will be.
struct Driver {
  // Held by reference, so the UART must outlive the driver.
  platform::UartPorts& uart;
  std::uint16_t base = 0x3F8;
  const common::Stop* stop = nullptr;  // ends a receive as the line driver's would

  void Program(std::uint16_t divisor) {
    using namespace platform::uart8250;
    uart.DisableInterrupts();
    uart.Out(base + LineControlRegister, 0x00);
    // The two reads empty the receive side, so a stale byte is not taken for an answer.
    uart.In(base + DataRegister);
    uart.In(base + DataRegister);
    // While the divisor latch bit is set, the data and interrupt-enable addresses reach the low
    // and high divisor bytes. Divisor 6 is written as 6 and 0. The 8N1 write clears the bit again
    // and must come before the last line, which is meant for the interrupt register itself.
    uart.Out(base + LineControlRegister, LineControlDivisorLatch);
    uart.Out(base + DataRegister, static_cast<std::uint8_t>(divisor & 0xFF));
    uart.Out(base + InterruptEnableRegister, static_cast<std::uint8_t>(divisor >> 8));
    uart.Out(base + LineControlRegister, LineControl8N1);
    uart.Out(base + InterruptEnableRegister, 0x00);
  }
  std::uint8_t Status() { return uart.In(base + platform::uart8250::LineStatusRegister); }
  bool DataWithin(int reads) {
    for (int i = 0; i < reads; ++i) {
      // Only the status is read, so the byte stays in place for the caller to fetch.
      if (Status() & platform::uart8250::LineStatusDataReady) return true;
    }
    return false;
  }
  // A receive exchange as the driver makes it, bounded in time; none on timeout or chord.
  std::optional<std::uint8_t> Receive(std::chrono::milliseconds limit = 3000ms) {
    using namespace platform::uart8250;
    uart.Out(base + ModemControlRegister, ModemControlLinesUp);
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::optional<std::uint8_t> byte;
    while (std::chrono::steady_clock::now() < deadline) {
      // All bits of the chord must be held; one Shift alone goes on waiting. The check comes
      // before the data check, so a held chord wins over a waiting byte.
      if ((uart.ShiftState() & AbortChord) == AbortChord) break;
      if (stop != nullptr && stop->Requested()) break;
      if (Status() & LineStatusDataReady) {
        byte = uart.In(base + DataRegister);
        break;
      }
    }
    uart.Out(base + ModemControlRegister, 0x00);
    return byte;
  }
  bool Send(std::uint8_t byte) {
    using namespace platform::uart8250;
    uart.Out(base + ModemControlRegister, ModemControlLinesUp);
    uart.Out(base + DataRegister, byte);
    bool sent = false;
    // The limit counts status reads, not time. False means the holding register never came free.
    for (int i = 0; i < 100000 && !sent; ++i) sent = (Status() & LineStatusTransmitHoldingEmpty) != 0;
    uart.Out(base + ModemControlRegister, 0x00);
    return sent;
  }
};

// A shift-state source whose keys the test holds; optionally with a change descriptor.
class FakeShiftState : public platform::linux_host::ShiftStateSource {
 public:
  explicit FakeShiftState(bool signalsChanges = false) : signalsChanges_(signalsChanges) {
    // The pipe must not block, because TakeChanges reads until it is empty.
    if (signalsChanges_ && pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) pipe_[0] = pipe_[1] = -1;
  }
  ~FakeShiftState() override {
    if (signalsChanges_) {
      close(pipe_[0]);
      close(pipe_[1]);
    }
  }
  void Hold(std::uint8_t keys) {
    // The keys are stored before the pipe is written, so a reader woken by it sees the new state.
    held_ = keys;
    if (signalsChanges_) [[maybe_unused]] auto put = write(pipe_[1], "k", 1);
  }
  std::uint8_t Read() override {
    ++reads_;
    return held_;
  }
  std::span<const int> ChangeFds() const override {
    return signalsChanges_ ? std::span<const int>(pipe_, 1) : std::span<const int>();
  }
  void TakeChanges() override {
    char drain[16];
    while (read(pipe_[0], drain, sizeof drain) > 0) {
    }
    ++changesTaken_;
  }
  bool NeedsPolling() const override { return !signalsChanges_; }

  std::atomic<std::uint8_t> held_{0};
  std::atomic<int> reads_{0};
  std::atomic<int> changesTaken_{0};

 private:
  bool signalsChanges_;
  int pipe_[2] = {-1, -1};
};

}  // namespace linux_uart_test
