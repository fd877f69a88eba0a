/*
 * Drives LinuxUart through its 8250-style registers while a pty stands in for the serial line.
 * Driver issues the register traffic, PtyPeer plays the remote end, and FakeShiftState supplies
 * the keys. The tests cover line settings, byte transport, and the ways a long silent wait ends: a
 * byte, the abort chord or a termination signal. Threads with short delays make those events
 * arrive while the main thread is already waiting.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <thread>

#include "PtyPeer.h"
#include "platform/linux/HostSignals.h"

namespace linux_uart_test {
namespace {

using platform::linux_host::HostSettings;
using platform::linux_host::LinuxUart;

class LinuxUartTest : public ::testing::Test {
 protected:
  LinuxUartTest() {
    // The body runs after uart_ has been built from settings_, so these tests rely on the device
    // path being read later than construction.
    settings_.serialDevices[0] = peer_.SlavePath();
  }

  PtyPeer peer_;
  HostSettings settings_;
  FakeShiftState keys_;
  common::Stop stop_;
  int sleepsAnnounced_ = 0;
  // Members are built in declaration order and destroyed in reverse, so uart_ must stay below what
  // it is given. It is then gone before the pty closes.
  LinuxUart uart_{settings_, keys_, stop_, [this] { ++sleepsAnnounced_; }};
  Driver driver_{uart_};
};

TEST_F(LinuxUartTest, HandshakeProgramsARawLineAndSeesTheAnswer) {
  driver_.Program(6);
  uart_.Out(0x3F8 + 4, 0x03);
  uart_.Out(0x3F8, 0x0D);
  EXPECT_FALSE(driver_.DataWithin(500));
  EXPECT_EQ(peer_.Read(1), std::vector<std::uint8_t>{0x0D});
  peer_.Write({0x0D});
  ASSERT_TRUE(driver_.DataWithin(LinuxUart::QuickReads));
  EXPECT_EQ(uart_.In(0x3F8), 0x0D);
  // Reading the data register takes the byte, so the data-ready bit must be clear again.
  EXPECT_EQ(driver_.Status() & 0x01, 0);
  uart_.Out(0x3F8 + 4, 0x00);
  EXPECT_EQ(uart_.FailureReason(), "");

  termios mode{};
  // On Linux a pty's master end reports the terminal settings of the slave end, which is how the
  // UART's settings can be seen from here.
  ASSERT_EQ(tcgetattr(peer_.Master(), &mode), 0);
  EXPECT_EQ(cfgetospeed(&mode), B19200);
  // Parity, the second stop bit and hardware flow control are in the mask but not in the expected
  // value, so they must be off.
  EXPECT_EQ(mode.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS | CLOCAL | CREAD), CS8 | CLOCAL | CREAD);
  EXPECT_EQ(mode.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(mode.c_iflag & (IXON | IXOFF | ICRNL), 0u);
  EXPECT_EQ(mode.c_oflag & OPOST, 0u);
}

TEST_F(LinuxUartTest, DivisorSetsTheSpeed) {
  // The speed is 115200 divided by the divisor: 12 gives 9600 and 2 gives 57600.
  const std::pair<std::uint16_t, speed_t> speeds[] = {{12, B9600}, {6, B19200}, {3, B38400}, {2, B57600}};
  for (auto [divisor, speed] : speeds) {
    driver_.Program(divisor);
    termios mode{};
    ASSERT_EQ(tcgetattr(peer_.Master(), &mode), 0);
    EXPECT_EQ(cfgetispeed(&mode), speed) << divisor;
    EXPECT_EQ(cfgetospeed(&mode), speed) << divisor;
  }
}

TEST_F(LinuxUartTest, BytesCrossBothWaysUnchangedAndInOrder) {
  driver_.Program(2);
  std::vector<std::uint8_t> every(256);
  // Each byte value is sent once, so a line that still treats control characters such as carriage
  // return or XOFF specially would show up.
  for (int i = 0; i < 256; ++i) every[i] = static_cast<std::uint8_t>(i);
  for (std::uint8_t byte : every) ASSERT_TRUE(driver_.Send(byte));
  EXPECT_FALSE(driver_.Receive(20ms));  // the terminal waits for the next command after a reply
  EXPECT_EQ(peer_.Read(every.size()), every);

  std::vector<std::uint8_t> burst(10000);
  // The i / 256 term shifts the pattern from block to block: index 0 gives 0 and index 256 gives
  // 1. A lost or swapped 256-byte block therefore cannot go unnoticed.
  for (std::size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  std::size_t readsBefore = uart_.DeviceReads();
  // The burst may be larger than the pty can buffer, so it is written from a second thread while
  // this one reads.
  std::thread remote([&] { peer_.Write(burst); });
  std::vector<std::uint8_t> received;
  while (received.size() < burst.size()) {
    auto byte = driver_.Receive();
    if (!byte) break;
    received.push_back(*byte);
  }
  remote.join();
  EXPECT_EQ(received, burst);
  // Bytes the kernel holds are taken in chunks, not with a system call each.
  EXPECT_LT(uart_.DeviceReads() - readsBefore, 200u) << uart_.DeviceReads() - readsBefore;
}

TEST_F(LinuxUartTest, ByteArrivingWhileTheLinesAreDownIsTheNextOneReceived) {
  driver_.Program(6);
  peer_.Write({'A'});
  EXPECT_EQ(driver_.Receive(), 'A');
  peer_.Write({'B'});
  std::this_thread::sleep_for(20ms);
  // Send raises and drops the modem lines once while 'B' is waiting. Neither change may discard
  // the byte.
  EXPECT_TRUE(driver_.Send('x'));
  EXPECT_EQ(driver_.Receive(), 'B');

  // Deep in a silent wait, the sleep ends as soon as a byte comes.
  std::thread late([&] {
    std::this_thread::sleep_for(300ms);
    peer_.Write({'C'});
  });
  EXPECT_EQ(driver_.Receive(), 'C');
  late.join();
}

TEST_F(LinuxUartTest, ScreenHookRunsOnceBeforeEachSilentStretchSleeps) {
  driver_.Program(6);
  uart_.Out(0x3F8 + 4, 0x03);
  EXPECT_FALSE(driver_.DataWithin(2500));
  EXPECT_EQ(sleepsAnnounced_, 1);
  // Dropping and raising the lines starts a new silent stretch, which earns a second announcement.
  uart_.Out(0x3F8 + 4, 0x00);
  uart_.Out(0x3F8 + 4, 0x03);
  EXPECT_FALSE(driver_.DataWithin(1500));
  EXPECT_EQ(sleepsAnnounced_, 2);

  // While bytes keep coming the picture is drawn at most once per DrawEvery.
  peer_.Write(std::vector<std::uint8_t>(100, 'z'));
  std::this_thread::sleep_for(20ms);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i) ASSERT_EQ(driver_.Receive(), 'z');
  const auto took = std::chrono::steady_clock::now() - start;
  // Two announcements came before and one may fall at the start of this run. After that, one more
  // is allowed for each full DrawEvery that passed.
  EXPECT_LE(sleepsAnnounced_, 3 + took / platform::linux_host::LineWaiter::DrawEvery);
}

TEST_F(LinuxUartTest, LineThatHangsUpIsReportedAndNotSpunOn) {
  driver_.Program(6);
  peer_.Close();
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(driver_.DataWithin(LinuxUart::QuickReads + 3));
  // Spinning on the hang-up would take microseconds; sleeping takes the quick naps and more.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 45ms);
  EXPECT_NE(uart_.FailureReason().find("ausgefallen"), std::string::npos) << uart_.FailureReason();
  EXPECT_TRUE(driver_.Send('x'));  // a dead line swallows what is sent, as a chip would
}

TEST_F(LinuxUartTest, AbortChordIsSeenDuringASilentWait) {
  driver_.Program(6);
  std::thread user([&] {
    std::this_thread::sleep_for(200ms);
    // This source has no change descriptor, so the UART finds the chord only by polling.
    keys_.held_ = platform::uart8250::AbortChord;
  });
  EXPECT_EQ(driver_.Receive(), std::nullopt);
  user.join();
  EXPECT_EQ(uart_.ShiftState(), platform::uart8250::AbortChord);
}

// The driver asks on every pass of a wait; neither the source nor the clock
// may be asked that often, yet a change must show within a few hundred passes.
TEST_F(LinuxUartTest, ShiftStateIsAskedAtMostAboutOncePerMillisecond) {
  for (int i = 0; i < 1000; ++i) uart_.ShiftState();
  EXPECT_LE(keys_.reads_, 3);
  keys_.held_ = platform::uart8250::ShiftLeft;
  std::this_thread::sleep_for(2ms);
  std::uint8_t seen = 0;
  // One pass more than ShiftAnswersPerClockRead guarantees that the clock is read at least once.
  // By then the 2 ms sleep has made the earlier answer out of date.
  for (int i = 0; i <= platform::linux_host::LineWaiter::ShiftAnswersPerClockRead && seen == 0; ++i) {
    seen = uart_.ShiftState();
  }
  EXPECT_EQ(seen, platform::uart8250::ShiftLeft);
}

TEST(LinuxUartSignalledKeys, ChangeDescriptorWakesTheWait) {
  PtyPeer peer;
  HostSettings settings;
  settings.serialDevices[0] = peer.SlavePath();
  FakeShiftState keys(true);
  common::Stop stop;
  LinuxUart uart(settings, keys, stop, {});
  Driver driver{uart};
  driver.Program(6);
  std::thread user([&] {
    std::this_thread::sleep_for(300ms);
    keys.Hold(platform::uart8250::AbortChord);
  });
  EXPECT_EQ(driver.Receive(), std::nullopt);
  user.join();
  // The source says it needs no polling, so the wait has to watch its descriptor. The count shows
  // that the UART also drained it.
  EXPECT_GE(keys.changesTaken_, 1);
}

TEST(LinuxUartDeathTest, TerminationSignalDuringASilentWaitStopsTheProgram) {
  // The threadsafe style starts the test program afresh for the child process instead of carrying
  // on from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a process of its own: a signal once noted stays for the whole process.
  auto wait = [] {
    platform::linux_host::HostSignals::Install();
    common::Stop stop;
    {
      // The inner block destroys the UART and the peer before "returned" is printed. _Exit runs no
      // destructors, so that would not happen later.
      PtyPeer peer;
      HostSettings settings;
      settings.serialDevices[0] = peer.SlavePath();
      FakeShiftState keys;
      LinuxUart uart(settings, keys, stop);
      Driver driver{uart, 0x3F8, &stop};
      driver.Program(6);
      std::thread([] {
        std::this_thread::sleep_for(200ms);
        kill(getpid(), SIGTERM);
      }).detach();
      // A received byte would mean the wait ended for the wrong reason, and exit code 1 sets that
      // apart from 128 + SIGTERM, which is 143.
      if (driver.Receive(3000ms)) std::_Exit(1);
    }
    std::fputs("returned\n", stderr);
    std::_Exit(stop.ExitCode());
  };
  EXPECT_EXIT(wait(), ::testing::ExitedWithCode(128 + SIGTERM), "returned");
}

}  // namespace
}  // namespace linux_uart_test
