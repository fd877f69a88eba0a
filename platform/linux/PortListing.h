#pragma once

#include <array>
#include <string>

#include "platform/linux/DeviceAccess.h"

namespace platform::linux_host {

// What COM1..COM4 stand for on this host.
struct ComSetting {
  std::string path;
  bool fromEnvironment = false;  // ZEBTERM_COMn, else the default
};

// Where the device nodes and the kernel's view of them are; a test gives a tree of its own.
struct DeviceRoots {
  std::string dev = "/dev";
  std::string sys = "/sys";
};

// COM1..COM4 with what each points to, whether it is there and whether who
// may open it (with the remedy where not), then the serial devices found:
// the links in serial/by-id with their targets, ttyUSB*, ttyACM*, and the
// ttyS* that have a UART behind them. German UTF-8 text for standard output.
std::string PortListing(const std::array<ComSetting, 4>& com, const DeviceRoots& roots, const Identity& who);

}  // namespace platform::linux_host
