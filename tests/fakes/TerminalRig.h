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
#include "common/Stop.h"
#include "tests/fakes/FakeConsoleDevice.h"
#include "tests/fakes/ScriptedUart.h"

namespace fakes {

// zebterm's core wired to fakes: the remote system is a scripted UART, the
// screen a plain cell buffer, the keyboard a queue.
struct TerminalRig {
  common::Stop stop;
  platform::TextScreen screen;
  FakeConsoleDevice device{stop};
  ScriptedUart uart{stop};
  serial::PortSettings settings;
  terminal::Console console{screen, device, stop};
  serial::SerialLink link{uart, settings, stop};
  terminal::ExtendedCommands commands{link, console};
  terminal::KeyboardForwarding keyboard{link, console};
  terminal::Terminal terminal{{console, link, settings, commands, keyboard, stop, nullptr}};

  // What Play returns besides an exit code.
  static constexpr int LoopEnded = -2;  // the remote system ended the session
  static constexpr int ScriptUsedUp = ScriptedUart::ScriptUsedUp;  // the loop still waits for a byte
  static constexpr int KeysUsedUp = FakeConsoleDevice::KeysUsedUp;  // it waits for a key never typed

  // Runs the byte loop on what the remote system sends until the script is
  // used up, the loop ends or the program stops (its exit code). A script or
  // keyboard that ran dry is no ending of the program's own: the stop is
  // forgotten again, so the test can go on with the same rig.
  int Play(const std::vector<std::uint8_t>& bytes) {
    uart.Send(bytes);
    console.SetBreakCheck(false);  // as the start-up leaves it for the loop
    terminal.RunTerminal();
    const int result = stop.Reason() == common::StopReason::Quit ? LoopEnded : stop.ExitCode();
    if (result == ScriptUsedUp || result == KeysUsedUp) stop = common::Stop{};
    return result;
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
