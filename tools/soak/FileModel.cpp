/*
 * Predicts in memory what the file slots and drive C hold after a command, and which status that
 * command must report. Content is kept by name and a slot holds only a name, so closing a slot
 * leaves the content in place while erasing drops both. Read and Write reach the content through
 * the name in the slot, so Create or OpenExisting has to bind the slot first.
 */
#include "tools/soak/FileModel.h"

#include <algorithm>

namespace soak {

namespace {

constexpr std::size_t BlockSize = sim::protocol::BlockSize;

}  // namespace

bool FileModel::OpenAnywhere(const std::string& name) const {
  return std::any_of(slots_.begin(), slots_.end(), [&](const auto& slot) { return slot == name; });
}

std::vector<std::string> FileModel::SortedNames() const {
  std::vector<std::string> names;
  for (const auto& [name, content] : files_) names.push_back(name);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Where plain char is signed, 0x9A would compare as -102 and sort before 'A'; the cast makes
    // it 154, after 'Z'.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  return names;
}

// Rebinding a slot that is still open closes its earlier file first.
std::uint8_t FileModel::Create(int slot, const std::string& name) {
  if (slot >= Slots) return NotOpen;
  files_[name].clear();
  slots_[static_cast<std::size_t>(slot)] = name;
  return Ok;
}

std::uint8_t FileModel::OpenExisting(int slot, const std::string& name) {
  if (slot >= Slots) return NotOpen;
  // The name must already be in files_: Read looks it up with at(), which throws for a name it
  // does not know.
  slots_[static_cast<std::size_t>(slot)] = name;
  return Ok;
}

std::uint8_t FileModel::OpenMissing(int slot, std::uint8_t code) {
  if (slot >= Slots) return NotOpen;
  slots_[static_cast<std::size_t>(slot)].reset();
  return code;
}

std::uint8_t FileModel::Write(int slot, std::uint16_t block, const sim::Block& data) {
  if (!Open(slot)) return NotOpen;
  Content& content = files_[NameIn(slot)];
  const std::size_t at = std::size_t{block} * BlockSize;
  // A write past the end fills the gap with zeros: block 3 of an empty file gives 2048 bytes, the
  // first 1536 of them zero. A write inside the file never shortens it.
  if (content.size() < at + BlockSize) content.resize(at + BlockSize, 0);
  std::copy(data.begin(), data.end(), content.begin() + static_cast<std::ptrdiff_t>(at));
  return Ok;
}

std::uint8_t FileModel::Read(int slot, std::uint16_t block, sim::Block& reply) const {
  reply.fill(0);
  if (!Open(slot)) return NotOpen;
  const Content& content = files_.at(NameIn(slot));
  const std::size_t at = std::size_t{block} * BlockSize;
  // The sizes are unsigned, so the subtraction is made only when the content reaches beyond at;
  // otherwise it would wrap to a huge count.
  const std::size_t available = content.size() > at ? std::min(BlockSize, content.size() - at) : 0;
  std::copy_n(content.begin() + static_cast<std::ptrdiff_t>(std::min(at, content.size())), available, reply.begin());
  return available == BlockSize ? Ok : ShortRead;
}

std::uint8_t FileModel::Close(int slot) {
  if (!Open(slot)) return NotOpen;
  slots_[static_cast<std::size_t>(slot)].reset();
  return Ok;
}

std::uint8_t FileModel::Erase(int slot) {
  if (!Open(slot)) return NotOpen;
  // The name is read out of the slot, so the content has to go before the slot is reset.
  files_.erase(NameIn(slot));
  slots_[static_cast<std::size_t>(slot)].reset();
  return Ok;
}

}  // namespace soak
