/*
 * Turns the first two words of a command tail into a port and a speed, starting from the defaults.
 * ReadPortSettings cuts off each word with TakeParameter and has ApplyPortParameter look it up in
 * both tables. No word is in both, so port and speed may come in either order; of two ports or two
 * speeds the later one wins.
 */
#include "serial/PortSettings.h"

#include <array>

#include "common/ComPorts.h"

namespace serial {

namespace {

struct PortRow {
  std::string_view parameter;
  std::string_view portName;
  std::uint16_t baseAddress;
};
struct SpeedRow {
  std::string_view parameter;
  std::uint16_t divisor;
};

constexpr std::array<PortRow, 4> Ports = {{
    {"1", "COM1", common::ComBaseAddresses[0]},
    {"2", "COM2", common::ComBaseAddresses[1]},
    {"3", "COM3", common::ComBaseAddresses[2]},
    {"4", "COM4", common::ComBaseAddresses[3]},
}};
// The divisors divide the UART's 115200 baud: 115200 / 12 = 9600, 115200 / 2 = 57600.
constexpr std::array<SpeedRow, 4> Speeds = {{{"9600", 12}, {"19200", 6}, {"38400", 3}, {"57600", 2}}};


// Without the cast, bytes above 127 would be negative where char is signed, and would count as
// separators.
bool IsSeparator(char c) { return static_cast<std::uint8_t>(c) <= 32; }

// The next parameter of the tail, which is consumed up to its end.
Parameter TakeParameter(std::string_view& tail) {
  std::size_t start = 0;
  while (start < tail.size() && IsSeparator(tail[start])) ++start;
  std::size_t end = start;
  while (end < tail.size() && !IsSeparator(tail[end])) ++end;
  Parameter parameter{tail.substr(start, end - start)};
  // A tail that is used up yields an empty parameter, which ApplyPortParameter accepts without a
  // change, so missing words keep the defaults.
  tail.remove_prefix(end);
  return parameter;
}

}  // namespace

bool ApplyPortParameter(PortSettings& settings, const Parameter& parameter) {
  for (const PortRow& row : Ports) {
    if (parameter == row.parameter) {
      settings.portName.Assign(row.portName);
      settings.baseAddress = row.baseAddress;
      return true;
    }
  }
  for (const SpeedRow& row : Speeds) {
    if (parameter == row.parameter) {
      settings.baudText.Assign(row.parameter);
      settings.divisor = row.divisor;
      return true;
    }
  }
  return parameter.Empty();
}

std::optional<PortSettings> ReadPortSettings(std::string_view commandTail) {
  PortSettings settings;
  for (int i = 0; i < 2; ++i) {
    if (!ApplyPortParameter(settings, TakeParameter(commandTail))) return std::nullopt;
  }
  return settings;
}

}  // namespace serial
