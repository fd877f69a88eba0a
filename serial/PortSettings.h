#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/ComPorts.h"
#include "common/CountedString.h"

namespace serial {

struct PortSettings {
  std::uint16_t baseAddress = common::ComBaseAddresses[0];
  std::uint16_t divisor = 6;
  common::CountedString<80> portName{"COM1"};
  common::CountedString<80> baudText{"19200"};
};

using Parameter = common::CountedString<80>;

// The settings from the defaults and the first two parameters of the command
// tail; none when a parameter is not allowed (the second is then not looked
// at if the first was the one).
std::optional<PortSettings> ReadPortSettings(std::string_view commandTail);

// True when the parameter names a port or a speed (or is empty).
bool ApplyPortParameter(PortSettings& settings, const Parameter& parameter);

}  // namespace serial
