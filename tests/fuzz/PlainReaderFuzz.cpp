// Any plain text, lent in pieces of any size, through the packer: the packed
// file is whole blocks with a true length field, and it reads back as the
// lines the packer showed, wherever those lines hold no byte the format
// cannot carry (NUL, DLE).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "packedtext/PackText.h"
#include "packedtext/UnpackText.h"
#include "tests/fuzz/LentInput.h"
#include "tests/packedtext/MemoryStreams.h"

using namespace packedtext;
using namespace packedtext::testing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  LendingSource source = LentInput(data, size);
  MemoryPackedFile packed;
  RecordingEcho shown;
  PackText(source, packed, shown);

  const std::string& file = packed.Bytes();
  if (file.empty() || file.size() % BlockSize != 0) std::abort();
  const std::uint32_t length = LengthField(file);
  if (length > file.size() || file.size() - length >= BlockSize) std::abort();

  bool carried = true;
  for (const std::string& line : shown.lines) carried &= line.find_first_of(std::string("\0\x10", 2)) == std::string::npos;
  if (!carried) return 0;
  MemorySource again(file);
  MemorySink text;
  RecordingEcho read;
  UnpackText(again, text, read);
  if (read.lines != shown.lines) std::abort();
  return 0;
}
