#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::linux_host {

// A termios serial device held by this program alone, non-blocking. When the
// opened device goes away (the adapter unplugged, the far end of a pty closed)
// it is closed at once, so that its node can come back under the same name,
// and it is Lost: it swallows what is sent and receives nothing, as a UART on a
// cut cable would, until Reopen finds it again and gives it the same settings.
//
// The device is left as it was found: its termios, modem lines and serial
// flags are saved at every open and put back at every close (the end, an
// outage), and exclusive use is released. While open, a USB adapter is asked
// for low latency, so that it hands on received bytes within a millisecond
// instead of its usual 16.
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

  bool Usable() const { return fd_ >= 0; }
  int Fd() const { return fd_; }
  const std::string& Path() const { return path_; }
  // Why the device cannot be used, in one German line of UTF-8 text; empty while it works.
  const std::string& Reason() const { return reason_; }
  // Something the user may want to change, in one German line of UTF-8 text
  // for the end of the session (a driver that refused low latency); empty when there is none.
  const std::string& Advice() const { return advice_; }

  // True from the failure of a device that was open until Reopen succeeds.
  bool Lost() const { return lost_; }
  // How often the device went away since it was first opened.
  std::size_t Losses() const { return losses_; }
  // What took a lost device away, as UTF-8 text; empty when it simply went
  // (hang-up, adapter removed) and while it is there.
  const std::string& LostCause() const { return lostCause_; }
  // Opens a lost device's path again, exclusively, with the line format and
  // modem lines last asked for; true when the device is back. Only the device
  // first opened comes back: another one under the same name (a pty number
  // given out again, a different adapter plugged in) is left alone.
  bool Reopen();
  // The last Reopen found another device under the name.
  bool Stranger() const { return stranger_; }

  // Speed from an 8250 divisor (115200 / divisor; unknown divisors keep the speed)
  // and the frame from its line control bits, in raw mode without flow control.
  void SetLineFormat(std::uint16_t divisor, std::uint8_t lineControl);
  // DTR (bit 0) and RTS (bit 1).
  void SetModemLines(std::uint8_t lines);
  // The DTR and RTS bits the device was last given; -1 while not known.
  int ModemLines() const { return modemLines_; }
  // False once the device turned out to have no modem lines (a pty), and while it is not usable.
  bool DrivesModemLines() const { return Usable() && !modemLinesUnsupported_; }

  // Non-blocking transfers: the bytes moved, 0 when there are none or no room.
  std::size_t Read(std::uint8_t* buffer, std::size_t size);
  std::size_t Write(const std::uint8_t* data, std::size_t size);
  // After poll reported an error or hang-up on Fd(); EIO stands for a hang-up.
  void Failed(int error);

  // System calls made to read and to write, for the benchmarks and tests.
  std::size_t ReadCalls() const { return readCalls_; }
  std::size_t WriteCalls() const { return writeCalls_; }

 private:
  // What the device was like when this program took it.
  struct Found {
    termios mode{};
    std::optional<int> lines;       // TIOCM bits; none where the device has no modem lines
    std::optional<int> serialFlags;  // ASYNC_ flags; none where the driver has none
  };

  bool Take(const std::string& path, int& error);
  void AskLowLatency();
  void Release();
  std::string DeviceName() const;
  void ApplyLineFormat();
  void ApplyModemLines();

  int fd_ = -1;
  bool lost_ = false;
  bool stranger_ = false;
  std::string identity_;  // what tells this device from any other that may take its name
  std::size_t losses_ = 0;
  bool formatSet_ = false;
  std::uint16_t divisor_ = 0;
  std::uint8_t lineControl_ = 0;
  std::uint8_t wantedLines_ = 0;
  bool modemLinesUnsupported_ = false;
  int modemLines_ = -1;
  std::size_t readCalls_ = 0;
  std::size_t writeCalls_ = 0;
  std::string path_;
  std::string reason_;
  std::string lostCause_;
  std::string advice_;
  Found found_;
};

}  // namespace platform::linux_host
