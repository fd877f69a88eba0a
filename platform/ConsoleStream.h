#pragma once

#include <cstdint>

namespace platform {

// What DOS's console device (CON, the standard handles) reaches: bytes shown
// on the screen as console output, keys read as console input.
class ConsoleStream {
 public:
  virtual ~ConsoleStream() = default;
  virtual void Put(std::uint8_t byte) = 0;
  virtual std::uint8_t GetKey() = 0;
  // True once the program is ending: GetKey then returns at once with no key,
  // and a reader must not wait for more.
  virtual bool Ended() const = 0;
};

}  // namespace platform
