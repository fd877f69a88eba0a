#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/packedtext/MemoryStreams.h"

namespace packedtext::testing {

// The fuzzer's bytes (at least one) as a file lent in pieces of any size: the
// first byte seeds the sizes of the pieces and bounds the largest, the rest is the file.
inline LendingSource LentInput(const std::uint8_t* data, std::size_t size) {
  return {std::string(reinterpret_cast<const char*>(data + 1), size - 1), data[0], 1u + data[0] % 200u};
}

}  // namespace packedtext::testing
