/*
 * Turns each thing the remote system can say into bytes on a PtyLine and reads back replies of
 * known length. Extended commands go through Command, which puts DC1 and the code in front, while
 * plain control bytes go out alone. Replies are matched to requests by order only, so one left
 * unread would be taken for the answer to the next request; the handshake clears the line for the
 * same reason.
 */
#include "tools/sim/RemotePeer.h"

#include <algorithm>

namespace sim {

namespace {

// Long enough for an attempt whose carriage return crossed the answer on the line.
constexpr Millis HandshakeSettle{60};

}  // namespace

// Bytes other than a carriage return are skipped, and one deadline covers them all. Repeats
// already waiting are dropped before the answer goes out; later ones are drained until 60 ms pass
// quietly, for 240 ms at most.
bool RemotePeer::AnswerHandshake(Millis timeout, std::uint8_t answer) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
    auto byte = line_.ReceiveByte(std::max(left, Millis(0)));
    if (!byte) return false;
    if (*byte == common::ascii::Cr) break;
  }
  line_.TakeWaiting();
  if (!Byte(answer)) return false;
  // After the handshake the terminal sends nothing unasked, so whatever comes
  // now is a late attempt.
  line_.ReceiveUntilQuiet(HandshakeSettle, HandshakeSettle * 4);
  return true;
}

int RemotePeer::CountHandshakeCarriageReturns(Millis quiet, Millis limit) {
  auto bytes = line_.ReceiveUntilQuiet(quiet, limit);
  return static_cast<int>(std::count(bytes.begin(), bytes.end(), common::ascii::Cr));
}

// SendTimeout bounds a stretch without progress, not the whole transfer.
bool RemotePeer::Send(std::span<const std::uint8_t> bytes) { return line_.Send(bytes, SendTimeout); }

bool RemotePeer::Text(std::string_view bytes) {
  return Send({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Code and arguments are joined first so that the command goes out in a single Send.
bool RemotePeer::Command(std::uint8_t code, std::span<const std::uint8_t> arguments) {
  Bytes bytes{common::ascii::Dc1, code};
  bytes.insert(bytes.end(), arguments.begin(), arguments.end());
  return Send(bytes);
}

std::optional<ScreenExtent> RemotePeer::ScreenSize(Millis timeout) {
  if (!Command(common::CommandCode::ScreenSize)) return std::nullopt;
  auto reply = line_.Receive(2, timeout);
  // A partial reply is discarded; the caller cannot tell it from silence.
  if (reply.size() != 2) return std::nullopt;
  return ScreenExtent{reply[0], reply[1]};
}

bool RemotePeer::SetCursor(std::uint8_t column, std::uint8_t row) {
  const std::uint8_t position[] = {column, row};
  return Command(common::CommandCode::SetCursor, position);
}

std::optional<Block> RemotePeer::ReadBlock(std::uint8_t slot, std::uint16_t block, Millis timeout) {
  // The block number goes high byte first: block 300 is sent as 1, 44.
  const std::uint8_t arguments[] = {slot, static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
  if (!Command(common::CommandCode::ReadBlock, arguments)) return std::nullopt;
  auto reply = line_.Receive(protocol::BlockSize, timeout);
  if (reply.size() != protocol::BlockSize) return std::nullopt;
  Block data;
  std::copy(reply.begin(), reply.end(), data.begin());
  return data;
}

// Puts 517 bytes on the line: DC1, the code, the slot, two for the block number and 512 of data.
// True says that they were sent, not that the terminal stored them.
bool RemotePeer::WriteBlock(std::uint8_t slot, std::uint16_t block, const Block& data) {
  Bytes arguments{slot, static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block)};
  arguments.insert(arguments.end(), data.begin(), data.end());
  return Command(common::CommandCode::WriteBlock, arguments);
}

bool RemotePeer::Named(common::CommandCode code, std::uint8_t slot, std::string_view name) {
  // The length travels in one byte, so it is checked before the cast, which would turn 256 into 0.
  if (name.size() > 255) return false;
  Bytes arguments{slot, static_cast<std::uint8_t>(name.size())};
  arguments.insert(arguments.end(), name.begin(), name.end());
  return Command(code, arguments);
}

std::optional<std::uint8_t> RemotePeer::GetStatus(Millis timeout) {
  if (!Command(common::CommandCode::GetStatus)) return std::nullopt;
  return line_.ReceiveByte(timeout);
}

bool RemotePeer::BeginSelectFile(Millis timeout) {
  if (!Command(common::CommandCode::SelectFile)) return false;
  // An empty optional equals no byte, so a timeout and a wrong byte both give false.
  return line_.ReceiveByte(timeout) == protocol::SelectFileStarted;
}

// The timeout covers the wait for the length byte; the path must then follow within ReplyTimeout.
// A length of 0 gives an empty string, which is distinct from none.
std::optional<std::string> RemotePeer::FinishSelectFile(Millis timeout) {
  auto length = line_.ReceiveByte(timeout);
  if (!length) return std::nullopt;
  auto path = line_.Receive(*length, ReplyTimeout);
  if (path.size() != *length) return std::nullopt;
  return std::string(path.begin(), path.end());
}

// The timeout applies to the second step only; the first uses its default.
std::optional<std::string> RemotePeer::SelectFile(Millis timeout) {
  if (!BeginSelectFile()) return std::nullopt;
  return FinishSelectFile(timeout);
}

std::optional<std::uint8_t> RemotePeer::KeyPoll(Millis timeout) {
  if (!Byte(common::ascii::Dc2)) return std::nullopt;
  return line_.ReceiveByte(timeout);
}

// If the wait runs out, a key that comes later stays on the line for the next receiving call.
std::optional<std::uint8_t> RemotePeer::KeyRequest(Millis timeout) {
  if (!RequestKey()) return std::nullopt;
  return line_.ReceiveByte(timeout);
}

}  // namespace sim
