#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform::linux_host {

// What stands for the PC's hardware on this host, read once at start from the
// environment (ZEBTERM_COM1..4, ZEBTERM_DRIVE_A..E, ZEBTERM_LPT1, ZEBTERM_TRACE,
// ZEBTERM_LINES, ZEBTERM_ESCAPE, ZEBTERM_STATUS).
struct HostSettings {
  std::array<std::string, 4> serialDevices;              // COM1..COM4
  std::array<bool, 4> serialFromEnvironment{};           // set by ZEBTERM_COMn rather than the default
  std::array<std::optional<std::string>, 5> driveRoots;  // A..E; unmapped when empty
  std::optional<std::string> printer;                    // ZEBTERM_LPT1 as set (see PrinterSetting); unset: the spooler
  std::optional<std::string> tracePath;
  // ZEBTERM_LINES=exact: the modem lines change around every byte, as the driver writes them.
  bool exactLines = false;
  // The CP437 character that, typed first on a line and followed by a dot, ends zebterm; none: off.
  std::optional<std::uint8_t> escape = '~';
  // ZEBTERM_STATUS=off: no status below the picture and none in the window title.
  bool status = true;
  // A setting that has no meaning, in German UTF-8 lines for the user; empty when all are fine.
  std::string problem;

  // startDirectory is where the program started: drive C unless ZEBTERM_DRIVE_C says otherwise.
  static HostSettings FromEnvironment(const std::string& startDirectory);
  // The device of a COM port's UART base address; none for any other address.
  const std::string* SerialDeviceAt(unsigned baseAddress) const;
};

}  // namespace platform::linux_host
