#pragma once

#include <cstdint>
#include <string_view>

#include "common/ComPorts.h"
#include "common/CountedString.h"

namespace terminal {
class Console;
}
namespace platform {
class ProgramExit;
}

namespace serial {

struct PortSettings {
  std::uint16_t baseAddress = common::ComBaseAddresses[0];
  std::uint16_t divisor = 6;
  common::CountedString<80> portName{"COM1"};
  common::CountedString<80> baudText{"19200"};
};

using Parameter = common::CountedString<80>;

// Fills the settings from the defaults and the first two parameters of the
// command tail; a parameter that is not allowed ends the program.
void ReadPortSettings(PortSettings& settings, std::string_view commandTail, terminal::Console& console,
                      platform::ProgramExit& exit);

// True when the parameter names a port or a speed (or is empty).
bool ApplyPortParameter(PortSettings& settings, const Parameter& parameter);

}  // namespace serial
