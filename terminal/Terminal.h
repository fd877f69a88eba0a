#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/ProgramExit.h"
#include "serial/PortSettings.h"
#include "serial/SerialLink.h"
#include "terminal/Console.h"
#include "terminal/ExtendedCommands.h"
#include "terminal/KeyboardForwarding.h"

namespace terminal {

// The program from start to end: title screen, connection, then the byte
// loop in which the PC is the remote system's terminal. The remote system
// drives everything; the PC sends only what a request asks for.
class Terminal {
 public:
  struct Parts {
    Console& console;
    serial::SerialLink& link;
    serial::PortSettings& settings;
    ExtendedCommands& commands;
    KeyboardForwarding& keyboard;
    platform::ProgramExit& exit;
    std::function<void()> openPrinter;
  };

  explicit Terminal(Parts parts);

  [[noreturn]] void Run(std::string_view commandTail);

  void ShowTitle();
  void WriteAdvice();
  void RunTerminal();
  void DisplayByte(std::uint8_t byte);
  void ClearToEndOfScreen();

 private:
  void Act(std::uint8_t byte);

  Parts parts_;
  bool quit_ = false;
};

}  // namespace terminal
