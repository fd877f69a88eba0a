// Any packed file, lent in pieces of any size: the reader never reads past
// what it was given, and every line it writes is the line it shows, at most
// 255 characters, ended by CR LF.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "packedtext/UnpackText.h"
#include "tests/fuzz/LentInput.h"
#include "tests/packedtext/MemoryStreams.h"

using namespace packedtext;
using namespace packedtext::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  LendingSource source = LentInput(data, size);
  MemorySink plain;
  RecordingEcho echo;
  UnpackText(source, plain, echo);

  std::string expected;
  for (const std::string& line : echo.lines) {
    if (line.size() > LineCapacity) std::abort();
    expected += line + "\r\n";
  }
  if (plain.Bytes() != expected) std::abort();
  return 0;
}
