#pragma once

#include "platform/ConsoleStream.h"
#include "terminal/Console.h"

namespace terminal {

// DOS's console device on the terminal's own console: bytes written to the
// standard output show as text, reads from the standard input take keys.
class ConsoleStreamAdapter : public platform::ConsoleStream {
 public:
  explicit ConsoleStreamAdapter(Console& console) : console_(console) {}
  void Put(std::uint8_t byte) override { console_.WriteChar(byte); }
  std::uint8_t GetKey() override { return console_.ReadKey(); }
  bool Ended() const override { return console_.Stopped(); }

 private:
  Console& console_;
};

}  // namespace terminal
