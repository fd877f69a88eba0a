// The printer part of the soak run: bytes printed one command each, the
// printer reopened now and then, and the printer file compared with all
// that was printed.
#include <fstream>
#include <iterator>

#include "tools/soak/Soak.h"

namespace soak {

bool Soak::Print() {
  const int count = random_.Between(1, 40);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t byte = random_.Byte();
    if (!peer_.PrintByte(byte)) return Fail("line blocked");
    printed_.push_back(byte);
  }
  return true;
}

// The printer file is opened for appending, so a reopen loses and repeats nothing.
bool Soak::ReopenPrinter() { return peer_.PrinterReopen() || Fail("line blocked"); }

// The reply to GetStatus comes after every byte before it was printed; and
// printing leaves the status of the last file command as it was.
bool Soak::CheckPrinter() {
  lastCommand_ = "printer check";
  if (!ExpectStatus(status_, "printing")) return false;
  std::ifstream file(printerFile_, std::ios::binary);
  const std::vector<std::uint8_t> found{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (found != printed_) {
    std::size_t same = 0;
    while (same < found.size() && same < printed_.size() && found[same] == printed_[same]) ++same;
    return Fail("the printer file holds " + std::to_string(found.size()) + " bytes, " + std::to_string(printed_.size()) +
                " were printed; they differ from byte " + std::to_string(same));
  }
  figures_.printedBytes = printed_.size();
  return true;
}

}  // namespace soak
