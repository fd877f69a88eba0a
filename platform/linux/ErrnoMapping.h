#pragma once

#include <cstdint>

namespace platform::linux_host {

// What the failing call was doing: the same errno means different things to
// DOS on the way to a file, at the file itself, and while reading or writing.
enum class IoStep { Lookup, File, Read, Write, Other };

// The DOS error number for a host errno value. Disk full is not mapped here:
// a write reports it as a short write, so the caller can tell it apart.
std::uint8_t DosErrorFromErrno(int error, IoStep step);

}  // namespace platform::linux_host
