#include "platform/linux/HostSettings.h"

#include <cstdlib>

#include "common/ComPorts.h"

namespace platform::linux_host {
namespace {

std::optional<std::string> Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

HostSettings HostSettings::FromEnvironment(const std::string& startDirectory) {
  HostSettings settings;
  for (int i = 0; i < 4; ++i) {
    std::string n = std::to_string(i + 1);
    settings.serialDevices[i] = Variable("ZEBTERM_COM" + n).value_or("/dev/ttyS" + std::to_string(i));
  }
  for (int i = 0; i < 5; ++i) {
    settings.driveRoots[i] = Variable(std::string("ZEBTERM_DRIVE_") + static_cast<char>('A' + i));
  }
  if (!settings.driveRoots[2]) settings.driveRoots[2] = startDirectory;
  settings.printer = Variable("ZEBTERM_LPT1");
  settings.tracePath = Variable("ZEBTERM_TRACE");
  if (std::optional<std::string> lines = Variable("ZEBTERM_LINES")) {
    settings.exactLines = *lines == "exact";
    if (!settings.exactLines) {
      settings.problem = "zebterm: ZEBTERM_LINES=" + *lines +
                         " ist nicht erlaubt.\nM\xc3\xb6glich ist nur ZEBTERM_LINES=exact (DTR und RTS um jedes Byte).";
    }
  }
  return settings;
}

const std::string* HostSettings::SerialDeviceAt(unsigned baseAddress) const {
  for (std::size_t i = 0; i < common::ComBaseAddresses.size(); ++i) {
    if (common::ComBaseAddresses[i] == baseAddress) return &serialDevices[i];
  }
  return nullptr;
}

}  // namespace platform::linux_host
