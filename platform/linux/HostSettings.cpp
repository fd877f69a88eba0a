/*
 * Reads the settings from environment variables and fills in defaults for the serial devices and
 * drive C. The first unusable value leaves its message in problem, and the later checks are then
 * skipped, so the user sees one message at a time. Nothing here ends the program.
 */
#include "platform/linux/HostSettings.h"

#include <cstdlib>

#include "common/ComPorts.h"
#include "common/Cp437.h"
#include "platform/linux/PrinterSetting.h"

namespace platform::linux_host {
namespace {

// A variable set to nothing counts as unset, so the default applies.
std::optional<std::string> Variable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// One printable character with a PC form: a control character would take a
// key the remote system needs (Enter, Esc) out of its reach.
std::optional<std::uint8_t> EscapeCharacter(const std::string& value) {
  std::optional<std::string> cp437 = common::Utf8ToCp437(value);
  if (!cp437 || cp437->size() != 1 || (*cp437)[0] == ' ') return std::nullopt;
  return static_cast<std::uint8_t>((*cp437)[0]);
}

}  // namespace

HostSettings HostSettings::FromEnvironment(const std::string& startDirectory) {
  HostSettings settings;
  for (int i = 0; i < 4; ++i) {
    // COM ports count from 1 and the ttyS devices from 0, so COM1 defaults to /dev/ttyS0.
    std::string n = std::to_string(i + 1);
    const std::optional<std::string> device = Variable("ZEBTERM_COM" + n);
    settings.serialDevices[i] = device.value_or("/dev/ttyS" + std::to_string(i));
    settings.serialFromEnvironment[i] = device.has_value();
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
  if (std::optional<std::string> escape = Variable("ZEBTERM_ESCAPE"); escape && settings.problem.empty()) {
    settings.escape = *escape == "none" ? std::nullopt : EscapeCharacter(*escape);
    // Both "none" and an unusable value leave escape empty, so the text must tell them apart.
    if (*escape != "none" && !settings.escape) {
      settings.problem = "zebterm: ZEBTERM_ESCAPE=" + *escape +
                         " ist nicht erlaubt.\nM\xc3\xb6glich ist ein Zeichen wie ~ oder ZEBTERM_ESCAPE=none (aus).";
    }
  }
  if (std::optional<std::string> status = Variable("ZEBTERM_STATUS"); status && settings.problem.empty()) {
    settings.status = *status != "off";
    if (*status != "off" && *status != "on") {
      settings.problem = "zebterm: ZEBTERM_STATUS=" + *status +
                         " ist nicht erlaubt.\nM\xc3\xb6glich sind ZEBTERM_STATUS=off (keine Statuszeile) und on.";
    }
  }
  // Only the message is taken from this parse; printer keeps the text as set.
  if (settings.problem.empty()) settings.problem = PrinterSetting::From(settings.printer).problem;
  return settings;
}

// The pointer leads into this object and is valid only as long as it lives. Base addresses and
// devices are matched by index, both in COM order.
const std::string* HostSettings::SerialDeviceAt(unsigned baseAddress) const {
  for (std::size_t i = 0; i < common::ComBaseAddresses.size(); ++i) {
    if (common::ComBaseAddresses[i] == baseAddress) return &serialDevices[i];
  }
  return nullptr;
}

}  // namespace platform::linux_host
