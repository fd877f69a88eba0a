#pragma once

#include <string>

namespace platform::linux_host {

// The words that ask zebterm about itself instead of starting it. They count
// as the first parameter only, so the port and speed parameters keep their
// meaning and their order (a word in second place is a parameter that is not
// allowed); what follows such a word is ignored, as a third parameter is.
enum class InfoRequest { None, Help, Version, Ports };
InfoRequest InfoRequestOf(int argc, const char* const* argv);

// German UTF-8 text for standard output.
std::string UsageText();
std::string VersionText();

}  // namespace platform::linux_host
