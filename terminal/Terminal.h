#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "common/Stop.h"
#include "serial/PortSettings.h"
#include "serial/SerialLink.h"
#include "terminal/Console.h"
#include "terminal/ExtendedCommands.h"
#include "terminal/KeyboardForwarding.h"

namespace terminal {

// The program from start to end: title screen, connection, then the byte
// loop in which the PC is the remote system's terminal. The remote system
// drives everything; the PC sends only what a request asks for. SO and Quit
// end the loop through the stop value, as every other ending does.
class Terminal {
 public:
  struct Parts {
    Console& console;
    serial::SerialLink& link;
    serial::PortSettings& settings;
    ExtendedCommands& commands;
    KeyboardForwarding& keyboard;
    common::Stop& stop;
    std::function<void()> openPrinter;
  };

  explicit Terminal(Parts parts);

  // Start-up, title, connection and byte loop; the program's exit code.
  int Run(std::string_view commandTail);

  void ShowTitle();
  void RefuseParameter();
  void WriteAdvice();
  // Until the program stops, by the remote system's end or any other.
  void RunTerminal();
  void DisplayByte(std::uint8_t byte);
  void ClearToEndOfScreen();

 private:
  void Act(std::uint8_t byte);
  void DiscardKeys();

  Parts parts_;
};

}  // namespace terminal
