// zebterm: this PC as the screen, keyboard, printer and disk of a ZEB68
// system on a serial line. Wiring only: the behaviour lives in the core, the
// host in platform/linux.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/CursesConsole.h"
#include "platform/linux/HostExit.h"
#include "platform/linux/HostSettings.h"
#include "platform/linux/HostSignals.h"
#include "platform/Uart8250.h"
#include "platform/linux/KeyboardShiftState.h"
#include "platform/linux/LinuxDos.h"
#include "platform/linux/LinuxPrinter.h"
#include "platform/linux/LinuxUart.h"
#include "platform/linux/TraceFile.h"
#include "filedialog/SelectFile.h"
#include "serial/PortSettings.h"
#include "serial/ProtocolTrace.h"
#include "serial/SerialLink.h"
#include "terminal/Console.h"
#include "terminal/ConsoleStreamAdapter.h"
#include "terminal/ExtendedCommands.h"
#include "terminal/FileSlots.h"
#include "terminal/KeyboardForwarding.h"
#include "terminal/PrinterChannel.h"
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

// A line for the terminal after the screen has been given back.
void PrintAfterScreen(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  host::HostSignals::Install();
  const std::string startDirectory = StartDirectory();
  const host::HostSettings settings = host::HostSettings::FromEnvironment(startDirectory);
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
  uart.OnLineNotice([&](std::string_view text) { device.SetLineNotice(text); });
  // What the line driver has sent leaves before the program waits for a key or a tone.
  device.BeforeWaiting([&] { uart.Flush(); });

  // A printer that blocks still lets the user end zebterm with the chord.
  host::LinuxPrinter printer(settings.printer, host::LinuxPrinter::SearchPathFromEnvironment(), exit, [&] {
    device.Refresh();
    return (shiftState.Read() & platform::uart8250::AbortChord) == platform::uart8250::AbortChord;
  });

  // Cleanups run last-registered first: the picture is left, then the print
  // jobs finish, then the reason the serial device failed goes below it all.
  exit.AtExit([&] {
    if (!uart.FailureReason().empty()) PrintAfterScreen(uart.FailureReason());
    if (traceFile && !traceFile->IsOpen()) std::fprintf(stderr, "%s\n", traceFile->Error().c_str());
  });
  exit.AtExit([&] { printer.CloseAllJobs(); });
  exit.AtExit([&] { device.Shutdown(); });
  exit.AtExit([&] {
    if (trace) trace->Flush();
  });
  exit.AtExit([&] { uart.Flush(); });

  terminal::ConsoleStreamAdapter consoleStream(console);
  host::LinuxDos dos(settings.driveRoots, startDirectory, consoleStream, &printer);

  serial::PortSettings portSettings;
  serial::SerialLink link(uart, portSettings, console, exit);
  if (trace) link.SetTrace(&*trace);
  terminal::ExtendedCommands commands(link, console);
  terminal::KeyboardForwarding keyboard(link, console);
  terminal::PrinterChannel printerChannel(dos, link);
  printerChannel.ServeOn(commands);
  terminal::FileSlotTable fileSlots(link, dos);
  fileSlots.ServeOn(commands);
  filedialog::SelectionDialog dialog(link, console, dos);
  dialog.ServeOn(commands);
  terminal::Terminal program(
      {console, link, portSettings, commands, keyboard, exit, [&] { printerChannel.OpenPrinter(); }});
  program.Run(CommandTail(argc, argv));
}
