// zebterm: this PC as the screen, keyboard, printer and disk of a ZEB68
// system on a serial line. Wiring only: the behaviour lives in the core, the
// host in platform/linux.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/Cp437.h"
#include "platform/linux/CursesConsole.h"
#include "platform/linux/HostExit.h"
#include "platform/linux/HostSettings.h"
#include "platform/linux/HostSignals.h"
#include "platform/linux/KeyboardShiftState.h"
#include "platform/linux/LinuxUart.h"
#include "platform/linux/TraceFile.h"
#include "serial/PortSettings.h"
#include "serial/ProtocolTrace.h"
#include "serial/SerialLink.h"
#include "terminal/Console.h"
#include "terminal/ExtendedCommands.h"
#include "terminal/KeyboardForwarding.h"
#include "terminal/Terminal.h"

namespace {

namespace host = platform::linux_host;

// The parameters as DOS hands them over: one command tail.
std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::string StartDirectory() {
  std::unique_ptr<char, decltype(&free)> cwd(getcwd(nullptr, 0), &free);
  return cwd ? cwd.get() : ".";
}

// A line of CP437 text for the terminal after the screen has been given back.
void PrintAfterScreen(const std::string& cp437) {
  std::string text;
  for (char c : cp437) host::AppendUtf8(text, host::Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  host::HostSignals::Install();
  const host::HostSettings settings = host::HostSettings::FromEnvironment(StartDirectory());
  host::HostExit exit;

  platform::TextScreen screen;
  host::CursesConsole device(screen, exit);
  terminal::Console console(screen, device, exit);

  host::KeyboardShiftState shiftState = host::KeyboardShiftState::Open();
  std::optional<host::TraceFile> traceFile;
  std::optional<serial::ProtocolTrace> trace;
  if (settings.tracePath) {
    traceFile.emplace(*settings.tracePath);
    if (traceFile->IsOpen()) trace.emplace(*traceFile);
  }
  host::LinuxUart uart(settings, shiftState, exit, [&] {
    device.HandleSignals();
    device.Refresh();
  });

  // Run last: the reason the serial device failed goes below the last picture.
  exit.AtExit([&] {
    if (!uart.FailureReason().empty()) PrintAfterScreen(uart.FailureReason());
    if (traceFile && !traceFile->IsOpen()) std::fprintf(stderr, "%s\n", traceFile->Error().c_str());
  });
  exit.AtExit([&] { device.Shutdown(); });
  exit.AtExit([&] {
    if (trace) trace->Flush();
  });

  serial::PortSettings portSettings;
  serial::SerialLink link(uart, portSettings, console, exit);
  if (trace) link.SetTrace(&*trace);
  terminal::ExtendedCommands commands(link, console);
  terminal::KeyboardForwarding keyboard(link, console);
  terminal::Terminal program({console, link, portSettings, commands, keyboard, exit, nullptr});
  program.Run(CommandTail(argc, argv));
}
