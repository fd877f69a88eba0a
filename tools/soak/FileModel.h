#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/sim/RemotePeer.h"

namespace soak {

using Content = std::vector<std::uint8_t>;

// What the files of drive C and the terminal's file slots must hold after
// each command, and what each command must report. Names are DOS names
// (CP437 bytes, upper case, in the root of C); a file is never open in two
// slots at once, so a file's content is all there is to know of it.
class FileModel {
 public:
  static constexpr int Slots = 21;
  static constexpr std::uint8_t Ok = 0, FileNotFound = 2, PathNotFound = 3, ShortRead = 100, NotOpen = 103;

  // Whether the slot holds an open file; numbers past the table never do.
  bool Open(int slot) const { return slot < Slots && slots_[static_cast<std::size_t>(slot)].has_value(); }
  const std::string& NameIn(int slot) const { return *slots_[static_cast<std::size_t>(slot)]; }
  bool Exists(const std::string& name) const { return files_.count(name) != 0; }
  bool OpenAnywhere(const std::string& name) const;
  const std::map<std::string, Content>& Files() const { return files_; }
  // The names as the file dialog sorts them: byte by byte.
  std::vector<std::string> SortedNames() const;

  // Each returns the status the command leaves.
  std::uint8_t Create(int slot, const std::string& name);
  std::uint8_t OpenExisting(int slot, const std::string& name);
  // An open that fails (a missing file or directory) leaves the slot closed.
  std::uint8_t OpenMissing(int slot, std::uint8_t code);
  std::uint8_t Write(int slot, std::uint16_t block, const sim::Block& data);
  // The 512 bytes of the reply too; what the file does not fill is zeros.
  std::uint8_t Read(int slot, std::uint16_t block, sim::Block& reply) const;
  std::uint8_t Close(int slot);
  std::uint8_t Erase(int slot);

 private:
  std::array<std::optional<std::string>, Slots> slots_;
  std::map<std::string, Content> files_;
};

}  // namespace soak
