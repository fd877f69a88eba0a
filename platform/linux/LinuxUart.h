#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/Stop.h"
#include "platform/UartPorts.h"
#include "platform/linux/HostSettings.h"
#include "platform/linux/LineWaiter.h"
#include "platform/linux/OutageWatcher.h"
#include "platform/linux/SerialDevice.h"
#include "platform/linux/ShiftStateSource.h"

namespace platform::linux_host {

// An 8250 UART emulated on the termios device that HostSettings names for its
// base address: the registers, the byte the receiver holds and the
// transmitter's queue. The driver polls; its waits on a silent line are the
// LineWaiter's, and a device that goes away meanwhile is the OutageWatcher's:
// it is looked for again during those waits and reopened with the same
// settings, and until then the line is silent and what is sent is lost, as on
// a cut cable. The line status shows a break once for every time the device
// went away, so the driver can drop the command that the outage cut.
//
// The transmitter: bytes written to the data register join a queue that
// stands for the chip's shift register and FIFO, and the holding register
// reads empty while the queue has room, so the driver may write the next byte
// at once, as a chip's would let it. The queue goes to the kernel in one
// write as soon as the driver shows that it has stopped sending: at its
// second status read after a byte (the first is the check of the holding
// register), when it asks for the shift state (a wait for a byte begins),
// before the modem lines change on a device that has them (so bytes and line
// changes keep their order there), when the queue is full, and on Flush. A
// block of 512 bytes is then one system call instead of 512.
//
// The modem lines: on a USB adapter every change costs a control transfer of
// about a millisecond, so unless the settings ask for the exact lines, what
// the driver writes to the modem control register is held back. While
// exchanges follow one another the lines stay as they are; a wait for a byte
// that finds the line silent gives them a rising edge (down and up again, or
// up), at once for a remote that evidently sends one byte per edge, else after
// a few byte times; and before any other wait they go down, as the driver
// left them.
class LinuxUart : public platform::UartPorts, private LineWaiter::Line {
 public:
  // An ending signal seen in a wait stops the program; from then on status
  // reads never sleep, so the driver's loops end at once.
  LinuxUart(const HostSettings& settings, ShiftStateSource& shiftState, common::Stop& stop,
            std::function<void()> beforeSleep = {});
  // What the driver has sent still leaves; the device gets its settings back.
  ~LinuxUart() override { Flush(); }
  LinuxUart(const LinuxUart&) = delete;
  LinuxUart& operator=(const LinuxUart&) = delete;

  void BeforeSleep(std::function<void()> hook) { waiter_.BeforeSleep(std::move(hook)); }

  std::uint8_t In(std::uint16_t port) override;
  void Out(std::uint16_t port, std::uint8_t value) override;
  // Nothing can interrupt the polling here, so masking has nothing to do.
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  std::uint8_t ShiftState() override;

  // Told, in one line of German UTF-8 text, when the device went away; told
  // the empty text when it is back.
  void OnLineNotice(std::function<void(std::string_view)> notice) { outage_.OnNotice(std::move(notice)); }

  // Why the serial device could not be opened or stopped working: one German
  // line of UTF-8 text, empty while all is well.
  const std::string& FailureReason() const { return device_.Reason(); }
  // Advice for the end of the session, in one German line of UTF-8 text; empty when there is none.
  const std::string& Advice() const { return device_.Advice(); }
  // The port the driver opened, for the status line: COM number (0 before the
  // driver opened one), device and line speed (0 until it is set).
  struct PortView {
    int com = 0;
    std::string_view device;
    int baud = 0;
  };
  PortView Port() const;
  // The hook before a sleep runs once more at this time, though the line stays silent.
  void HookAgainAt(std::chrono::steady_clock::time_point when) { waiter_.HookAgainAt(when); }

  // System calls made to read and to write the device so far.
  std::size_t DeviceReads() const { return device_.ReadCalls(); }
  std::size_t DeviceWrites() const { return device_.WriteCalls(); }

  // Hands the bytes the driver has sent to the kernel now, and the modem
  // lines as the driver last wrote them: for the program before it waits
  // elsewhere than on the line (for a key, a tone, a printer) and before it
  // ends, since a byte once sent must leave without further driver action.
  void Flush();

  // Told the DTR (bit 0) and RTS (bit 1) state each time it reaches the device.
  void OnModemLines(std::function<void(std::uint8_t)> sent) { linesSent_ = std::move(sent); }

  static constexpr int QuickReads = LineWaiter::QuickReads;
  static constexpr int QuickSleepEvery = LineWaiter::QuickSleepEvery;
  static constexpr int QuickSleepMs = LineWaiter::QuickSleepMs;
  static constexpr int PolledSleepCapMs = LineWaiter::PolledSleepCapMs;
  static constexpr int SignalledSleepCapMs = LineWaiter::SignalledSleepCapMs;
  static constexpr int ReopenEveryMs = OutageWatcher::ReopenEveryMs;

 private:
  void OpenDevice(std::uint16_t base);
  void WriteRegister(int offset, std::uint8_t value);
  std::uint8_t TakeByte();
  std::uint8_t LineStatus();
  void Transmit(std::uint8_t byte);
  void EndOfSending();
  bool Drain();
  bool Transfer() override;
  short PollEvents() const override;
  int EdgeGraceMs() override;
  void GiveEdge() override;
  void WaitEndedWithoutEdge() override;
  void SendLines(std::uint8_t lines);

  const HostSettings& settings_;
  common::Stop& stop_;
  SerialDevice device_;
  OutageWatcher outage_{device_};
  LineWaiter waiter_;
  bool opened_ = false;
  int com_ = 0;
  std::size_t lossesShown_ = 0;  // device losses the line status has reported as a break

  bool latched_ = false;
  std::uint16_t divisor_ = 0;
  std::uint8_t lineControl_ = 0;
  std::uint8_t modemControl_ = 0;

  // Bytes taken from the kernel in one read and not yet given to the driver.
  std::array<std::uint8_t, 4096> received_{};
  std::size_t receivedNext_ = 0;
  std::size_t receivedEnd_ = 0;
  std::uint8_t lastByte_ = 0;
  // Bytes sent by the driver and not yet taken by the kernel; the holding
  // register is empty while there is room.
  std::array<std::uint8_t, 1024> sending_{};
  std::size_t sendingCount_ = 0;
  int readsSinceTransmit_ = 0;
  bool offered_ = true;  // the queue has been offered to the kernel since the last byte joined it

  bool edgeRemote_ = false;  // the last wait's byte came only after a rising edge
  std::function<void(std::uint8_t)> linesSent_;
};

}  // namespace platform::linux_host
