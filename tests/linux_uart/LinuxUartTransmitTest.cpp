/*
 * Tests when bytes written to the UART's data register reach the device. The UART queues what the
 * driver sends and hands it on in larger writes, so the tests count device writes and check which
 * later action releases the queue: a wait for data or an explicit Flush. The last test blocks the
 * remote end to show how a full queue holds the sender back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "PtyPeer.h"

namespace linux_uart_test {
namespace {

using platform::linux_host::HostSettings;
using platform::linux_host::LinuxUart;
using namespace platform::uart8250;

class LinuxUartTransmitTest : public ::testing::Test {
 protected:
  LinuxUartTransmitTest() {
    settings_.serialDevices[0] = peer_.SlavePath();
    // The members already exist when the body runs, so the device path is set before programming
    // the line.
    driver_.Program(2);
  }

  // A send as the line driver makes it, with the wait for the holding
  // register bounded in time rather than in reads.
  bool SendWithin(std::uint8_t byte, std::chrono::milliseconds limit) {
    uart_.Out(0x3F8 + ModemControlRegister, ModemControlLinesUp);
    uart_.Out(0x3F8 + DataRegister, byte);
    bool empty = false;
    for (auto until = std::chrono::steady_clock::now() + limit; !empty && std::chrono::steady_clock::now() < until;) {
      empty = (driver_.Status() & LineStatusTransmitHoldingEmpty) != 0;
    }
    // The lines are dropped on timeout too. A false result means the byte is still in the holding
    // register, not that it was refused.
    uart_.Out(0x3F8 + ModemControlRegister, 0x00);
    return empty;
  }

  static std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    // The i / 251 term keeps the pattern from repeating every 256 bytes: index 0 gives 0 and index
    // 256 gives 1.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + i / 251);
    return bytes;
  }

  PtyPeer peer_;
  HostSettings settings_;
  FakeShiftState keys_;
  common::Stop stop_;
  LinuxUart uart_{settings_, keys_, stop_, {}};
  Driver driver_{uart_};
};

TEST_F(LinuxUartTransmitTest, BlockReplyLeavesInOneWriteOnceTheDriverWaitsForTheNextCommand) {
  const auto block = Pattern(512);
  const std::size_t writesBefore = uart_.DeviceWrites();
  for (std::uint8_t byte : block) {
    uart_.Out(0x3F8 + ModemControlRegister, ModemControlLinesUp);
    uart_.Out(0x3F8 + DataRegister, byte);
    ASSERT_NE(driver_.Status() & LineStatusTransmitHoldingEmpty, 0) << "the first look finds the holding register empty";
    uart_.Out(0x3F8 + ModemControlRegister, 0x00);
  }
  // Nothing arrives in these 20 ms. The call is there because waiting for a command is what sends
  // the queued block out.
  EXPECT_FALSE(driver_.Receive(20ms));
  EXPECT_EQ(peer_.Read(block.size()), block);
  EXPECT_LE(uart_.DeviceWrites() - writesBefore, 2u);
}

TEST_F(LinuxUartTransmitTest, HandshakeCarriageReturnLeavesAtTheFirstPollForTheAnswer) {
  uart_.Out(0x3F8 + DataRegister, 0x0D);
  // This look at the status belongs to the send. The single poll in DataWithin is the first one
  // that waits for an answer.
  driver_.Status();
  EXPECT_FALSE(driver_.DataWithin(1));
  EXPECT_EQ(peer_.Read(1, 100ms), std::vector<std::uint8_t>{0x0D});
}

TEST_F(LinuxUartTransmitTest, FlushHandsTheBytesOnWithoutFurtherDriverAction) {
  for (std::uint8_t byte : {'a', 'b', 'c'}) ASSERT_TRUE(driver_.Send(byte));
  uart_.Flush();
  EXPECT_EQ(peer_.Read(3, 100ms), (std::vector<std::uint8_t>{'a', 'b', 'c'}));
}

TEST_F(LinuxUartTransmitTest, PeerThatStopsReadingHoldsTheSenderBackAndLosesNothing) {
  // Until the kernel and the queue are full; the holding register then stays full.
  std::vector<std::uint8_t> sent;
  // The limit only keeps the loop finite if the sender is never held back. The values follow the
  // same formula as Pattern.
  for (std::size_t i = 0; i < 4'000'000; ++i) {
    std::uint8_t byte = static_cast<std::uint8_t>(i * 31 + i / 251);
    if (!SendWithin(byte, 50ms)) {
      sent.push_back(byte);  // it is in the holding register and goes out once there is room
      break;
    }
    sent.push_back(byte);
  }
  ASSERT_LT(sent.size(), 4'000'000u) << "the holding register never filled";

  std::vector<std::uint8_t> received;
  // The peer reads in its own thread while this one keeps making receive exchanges, so the UART
  // has register traffic during which it can pass on what it still holds.
  std::thread remote([&] { received = peer_.Read(sent.size(), 1000ms); });
  for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
    if (driver_.Receive(50ms)) break;
    if (received.size() == sent.size()) break;
  }
  remote.join();
  ASSERT_EQ(received.size(), sent.size());
  EXPECT_EQ(received, sent);
}

}  // namespace
}  // namespace linux_uart_test
