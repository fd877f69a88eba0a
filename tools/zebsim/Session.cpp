/*
 * Builds the waits of a session from short slices, with a check between them that zebterm still
 * runs. Key and ChooseFile send a request through the peer and let AwaitByte collect the first
 * byte of the answer; Connect repeats the handshake in the same way, and Type paces its bytes with
 * Pause.
 */
#include "tools/zebsim/Session.h"

#include <thread>

namespace zebsim {

namespace {

constexpr sim::Millis Watch{100};

}  // namespace

bool Session::Connect() {
  while (Running()) {
    if (peer_.AnswerHandshake(Watch)) return true;
  }
  return false;
}

std::optional<std::uint8_t> Session::AwaitByte() {
  while (Running()) {
    if (auto byte = peer_.ReceiveByte(Watch)) return byte;
  }
  // A byte sent just before zebterm ended may still be in the line, so one last look without
  // waiting picks it up.
  return peer_.ReceiveByte(sim::Millis(0));
}

std::optional<std::uint8_t> Session::Key() {
  if (!peer_.RequestKey()) return std::nullopt;
  return AwaitByte();
}

std::optional<std::string> Session::ChooseFile() {
  if (!peer_.BeginSelectFile()) return std::nullopt;
  auto length = AwaitByte();
  if (!length) return std::nullopt;
  // The user has chosen once the length is here, so the rest gets a fixed timeout.
  auto path = peer_.Line().Receive(*length, sim::RemotePeer::ReplyTimeout);
  if (path.size() != *length) return std::nullopt;
  return std::string(path.begin(), path.end());
}

bool Session::Pause(sim::Millis duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < end) {
    if (!Running()) return false;
    // A pause of 250 ms sleeps about 100, 100 and 50 ms.
    std::this_thread::sleep_for(std::min(Watch, std::chrono::duration_cast<sim::Millis>(end - std::chrono::steady_clock::now())));
  }
  return Running();
}

// Column and row must be at least 1: 1, 1 is sent as 0, 0.
bool Session::At(int column, int row, std::string_view text) {
  return peer_.SetCursor(static_cast<std::uint8_t>(column - 1), static_cast<std::uint8_t>(row - 1)) &&
         peer_.Text(text);
}

bool Session::Type(std::string_view text, sim::Millis perByte) {
  for (char c : text) {
    if (!peer_.Text(std::string_view(&c, 1)) || !Pause(perByte)) return false;
  }
  return true;
}

}  // namespace zebsim
