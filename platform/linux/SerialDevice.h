#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::linux_host {

// A termios serial device held by this program alone, non-blocking. After a
// failure (the adapter unplugged, the far end of a pty closed) it swallows
// what is sent and receives nothing, as a UART on a dead cable would.
class SerialDevice {
 public:
  SerialDevice() = default;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;
  ~SerialDevice();

  // Opens path, which stands for COM comNumber; false, with Reason(), when it cannot be used.
  bool Open(const std::string& path, int comNumber);
  // Records why there is no device at all.
  void Refuse(std::string reason) { reason_ = std::move(reason); }

  bool Usable() const { return fd_ >= 0 && !failed_; }
  int Fd() const { return fd_; }
  // Why the device cannot be used, in one German line of CP437 text; empty while it works.
  const std::string& Reason() const { return reason_; }

  // Speed from an 8250 divisor (115200 / divisor; unknown divisors keep the speed)
  // and the frame from its line control bits, in raw mode without flow control.
  void SetLineFormat(std::uint16_t divisor, std::uint8_t lineControl);
  // DTR (bit 0) and RTS (bit 1).
  void SetModemLines(std::uint8_t lines);

  // Non-blocking transfers: the bytes moved, 0 when there are none or no room.
  std::size_t Read(std::uint8_t* buffer, std::size_t size);
  std::size_t Write(const std::uint8_t* data, std::size_t size);
  // After poll reported an error or hang-up on Fd().
  void Failed(int error);

  // System calls made to read, for the benchmark and tests.
  std::size_t ReadCalls() const { return readCalls_; }

 private:
  std::string DeviceName() const;

  int fd_ = -1;
  bool failed_ = false;
  bool modemLinesUnsupported_ = false;
  int modemLines_ = -1;
  std::size_t readCalls_ = 0;
  std::string path_;
  std::string reason_;
};

}  // namespace platform::linux_host
