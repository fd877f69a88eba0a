// zebterm: this PC as the screen, keyboard, printer and disk of a ZEB68
// system on a serial line. Wiring only: the behaviour lives in the core, the
// host in platform/linux.

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/Stop.h"
#include "platform/linux/CursesConsole.h"
#include "platform/linux/HostSettings.h"
#include "platform/linux/HostSignals.h"
#include "platform/Uart8250.h"
#include "platform/linux/KeyboardShiftState.h"
#include "platform/linux/LinuxDos.h"
#include "platform/linux/LinuxPrinter.h"
#include "platform/linux/LinuxUart.h"
#include "platform/linux/PortListing.h"
#include "platform/linux/ProgramInfo.h"
#include "platform/linux/StatusLine.h"
#include "platform/linux/TraceFile.h"
#include "filedialog/SelectionDialog.h"
#include "serial/PortSettings.h"
#include "serial/ProtocolTrace.h"
#include "serial/SerialLink.h"
#include "terminal/Console.h"
#include "terminal/ConsoleStreamAdapter.h"
#include "terminal/ExtendedCommands.h"
#include "terminal/FileSlotTable.h"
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

// Everything zebterm holds lives in this scope, so it is given back by the
// destructors in reverse order of construction: the print jobs close, the
// terminal is given back with the last picture left standing, the serial
// device gets its settings back, and the trace is flushed. What went wrong on
// the host is left in notes, for the terminal once it is the shell's again.
int Serve(const std::string& commandTail, std::string& notes) {
  const std::string startDirectory = StartDirectory();
  const host::HostSettings settings = host::HostSettings::FromEnvironment(startDirectory);
  if (!settings.problem.empty()) {
    notes += settings.problem + "\n";
    return 1;
  }
  common::Stop stop;

  std::optional<host::TraceFile> traceFile;
  std::optional<serial::ProtocolTrace> trace;
  if (settings.tracePath) {
    traceFile.emplace(*settings.tracePath);
    if (traceFile->IsOpen()) trace.emplace(*traceFile);
  }
  // What the session is doing, once everything it reports on exists; every
  // wait shows it, and the line's waits wake for it when it changes by time alone.
  std::function<std::optional<std::chrono::steady_clock::time_point>()> tickStatus;
  host::KeyboardShiftState shiftState = host::KeyboardShiftState::Open();
  host::LinuxUart uart(settings, shiftState, stop);
  if (trace) uart.OnModemLines([&](std::uint8_t lines) { trace->ModemLines(lines); });

  platform::TextScreen screen;
  host::CursesConsole device(screen, stop);
  device.SetEscape(settings.escape);
  // The line's waits watch the terminal too, so the keys that end zebterm
  // count while the remote system is silent.
  shiftState.Include(device.KeyboardSource());
  // What the line driver has sent leaves before the program waits for a key or a tone.
  device.BeforeWaiting([&]() -> std::optional<std::chrono::steady_clock::time_point> {
    uart.Flush();
    return tickStatus ? tickStatus() : std::nullopt;
  });
  device.ShowStatus(settings.status);
  // The line's sleeps are where the picture is drawn and a resize is taken.
  uart.BeforeSleep([&] {
    device.HandleSignals();
    if (auto again = tickStatus ? tickStatus() : std::nullopt) uart.HookAgainAt(*again);
    device.Refresh();
  });
  uart.OnLineNotice([&](std::string_view text) { device.SetLineNotice(text); });

  // A printer that blocks still shows the picture and lets the user end zebterm
  // with the chord; the remote system sees the lines down meanwhile.
  host::LinuxPrinter printer(settings.printer, host::LinuxPrinter::SearchPathFromEnvironment(), stop, [&] {
    uart.Flush();
    if (tickStatus) tickStatus();
    device.Refresh();
    device.TakeTypedKeys();
    return stop.Interrupted() || (shiftState.Read() & platform::uart8250::AbortChord) == platform::uart8250::AbortChord;
  });

  terminal::Console console(screen, device, stop);
  terminal::ConsoleStreamAdapter consoleStream(console);
  host::LinuxDos dos(settings.driveRoots, startDirectory, consoleStream, &printer);

  serial::PortSettings portSettings;
  serial::SerialLink link(uart, portSettings, stop);
  if (trace) link.SetTrace(&*trace);
  terminal::ExtendedCommands commands(link, console);
  terminal::KeyboardForwarding keyboard(link, console);
  terminal::PrinterChannel printerChannel(dos, link);
  printerChannel.ServeOn(commands);
  terminal::FileSlotTable fileSlots(link, dos);
  fileSlots.ServeOn(commands);
  host::StatusLine status({[&] { return uart.Port(); },
                           [&](std::uint8_t slot) -> std::optional<std::string_view> {
                             const terminal::FileSlot* held = fileSlots.Slot(slot);
                             if (held == nullptr || !held->open) return std::nullopt;
                             return held->name.View();
                           },
                           &printer.Activity(), terminal::SlotCount});
  if (settings.status) {
    fileSlots.Watch(&status);
    tickStatus = [&] {
      return status.Tick([&](const host::StatusLine::Texts& texts) { device.SetStatus(texts.row, texts.title); });
    };
  }
  filedialog::SelectionDialog dialog(link, console, dos);
  dialog.ServeOn(commands);
  terminal::Terminal program(
      {console, link, portSettings, commands, keyboard, stop, [&] { printerChannel.OpenPrinter(); }});
  const int code = program.Run(commandTail);
  tickStatus = nullptr;  // the status goes before what it looks at
  if (!uart.FailureReason().empty()) notes += uart.FailureReason() + "\n";
  if (!uart.Advice().empty()) notes += uart.Advice() + "\n";
  if (traceFile && !traceFile->IsOpen()) notes += traceFile->Error() + "\n";
  return code;
}

// The serial devices as COM1..COM4 would find them, so the user can tell which adapter to name.
int ListPorts() {
  const host::HostSettings settings = host::HostSettings::FromEnvironment(StartDirectory());
  std::array<host::ComSetting, 4> com;
  for (std::size_t i = 0; i < com.size(); ++i) com[i] = {settings.serialDevices[i], settings.serialFromEnvironment[i]};
  const std::string listing = host::PortListing(com, host::DeviceRoots{}, host::Identity::OfProcess());
  return std::fputs(listing.c_str(), stdout) < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  switch (host::InfoRequestOf(argc, argv)) {
    case host::InfoRequest::Help: return std::fputs(host::UsageText().c_str(), stdout) < 0 ? 1 : 0;
    case host::InfoRequest::Version: return std::fputs(host::VersionText().c_str(), stdout) < 0 ? 1 : 0;
    case host::InfoRequest::Ports: return ListPorts();
    case host::InfoRequest::None: break;
  }
  host::HostSignals::Install();
  std::string notes;
  const int code = Serve(CommandTail(argc, argv), notes);
  std::fputs(notes.c_str(), stderr);
  return code;
}
