#pragma once

#include <string>
#include <vector>

#include "platform/TextScreen.h"
#include "serial/PortSettings.h"
#include "serial/SerialLink.h"
#include "terminal/Console.h"
#include "terminal/ExtendedCommands.h"
#include "terminal/KeyboardForwarding.h"
#include "terminal/Terminal.h"
#include "tests/fakes/FakeConsoleDevice.h"
#include "tests/fakes/FakeExit.h"
#include "tests/fakes/ScriptedUart.h"

namespace fakes {

// zebterm's core wired to fakes: the remote system is a scripted UART, the
// screen a plain cell buffer, the keyboard a queue.
struct TerminalRig {
  platform::TextScreen screen;
  FakeConsoleDevice device;
  FakeExit exit;
  ScriptedUart uart;
  serial::PortSettings settings;
  terminal::Console console{screen, device, exit};
  serial::SerialLink link{uart, settings, console, exit};
  terminal::ExtendedCommands commands{link, console};
  terminal::KeyboardForwarding keyboard{link, console};
  terminal::Terminal terminal{{console, link, settings, commands, keyboard, exit, nullptr}};

  // What Play returns besides an exit code.
  static constexpr int LoopEnded = -2;    // the quit flag ended the byte loop
  static constexpr int ScriptUsedUp = -1;  // the loop still waits for a byte

  // Runs the byte loop on what the remote system sends until the script is
  // used up, the loop ends or the program ends (its exit code).
  int Play(const std::vector<std::uint8_t>& bytes) {
    uart.Send(bytes);
    console.SetBreakCheck(false);  // as the start-up leaves it for the loop
    try {
      terminal.RunTerminal();
      return LoopEnded;
    } catch (const ScriptExhausted&) {
      return ScriptUsedUp;
    } catch (const ExitCalled& called) {
      return called.code;
    }
  }

  // Row 1..25 as its 80 characters.
  std::string Row(int row) const {
    std::string text;
    for (const platform::Cell& cell : screen.cells[row - 1]) text.push_back(static_cast<char>(cell.character));
    return text;
  }
  const platform::Cell& At(int column, int row) const { return screen.cells[row - 1][column - 1]; }
};

// The text padded with blanks to a full row.
inline std::string FullRow(std::string text) {
  text.resize(platform::ScreenColumns, ' ');
  return text;
}

}  // namespace fakes
