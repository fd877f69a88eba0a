#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/CommandCode.h"

namespace serial {
class SerialLink;
}

namespace terminal {

class Console;

// What follows DC1: a command code and that command's own arguments. The
// table is filled once at start; every command takes its arguments itself.
class ExtendedCommands {
 public:
  using Handler = std::function<void()>;
  struct Entry {
    std::string_view name;
    // The names of the argument bytes in the order they arrive; a name
    // ending in '*' stands for every byte from there to the command's end.
    std::string_view arguments;
    Handler handler;
  };

  ExtendedCommands(serial::SerialLink& link, Console& console);

  void Serve(common::CommandCode code, std::string_view name, std::string_view arguments, Handler handler);
  // The command of a received code byte; null for bytes that name no command
  // or whose command is not served.
  const Entry* Find(std::uint8_t code) const;
  void DispatchExtendedCommand();

 private:
  void ScreenSize();
  void SetCursor();

  serial::SerialLink& link_;
  Console& console_;
  std::array<Entry, common::CommandCodeCount> table_{};
};

}  // namespace terminal
