#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/sim/RemotePeer.h"
#include "tools/zebsim/TerminalChild.h"

namespace zebsim {

// The simulator's side of one zebterm session. Waits that depend on the user
// (the title screen, a key, the file dialog) last as long as zebterm runs, so
// a zebterm that ends early never leaves the simulator waiting.
class Session {
 public:
  Session(sim::RemotePeer& peer, TerminalChild& zebterm) : peer_(peer), zebterm_(zebterm) {}

  sim::RemotePeer& Peer() { return peer_; }
  bool Running() { return zebterm_.Running(); }

  // The handshake, after the user has left the title screen.
  bool Connect();
  // DC3: one key.
  std::optional<std::uint8_t> Key();
  // The file dialog: the chosen path, empty after ESC.
  std::optional<std::string> ChooseFile();
  // False when zebterm ended during the pause.
  bool Pause(sim::Millis duration);

  // Screen helpers: positions counted from 1, as zebterm's screen shows them.
  bool At(int column, int row, std::string_view text = {});
  // Text one byte after another, so the user can watch it arrive.
  bool Type(std::string_view text, sim::Millis perByte);

 private:
  std::optional<std::uint8_t> AwaitByte();

  sim::RemotePeer& peer_;
  TerminalChild& zebterm_;
};

}  // namespace zebsim
