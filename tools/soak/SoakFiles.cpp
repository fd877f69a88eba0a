// The file part of the soak run: the file slots driven through their
// commands, every status fetched, and the files of drive C read back from
// the disk and compared with the model.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "common/Cp437.h"
#include "tools/soak/Soak.h"

namespace soak {

using common::Cp437ToUtf8;

namespace {

constexpr sim::Millis Patience{10'000};
constexpr std::size_t BlockSize = sim::protocol::BlockSize;

// DOS names in the root of C, chosen so that their order shows the sort:
// the dot below letters, digits before letters, the underscore after Z,
// code page characters (here 0x9A, the capital U umlaut) after all.
const std::vector<std::string>& NamePool() {
  static const std::vector<std::string> names = {
      "A",          "A.TXT",     "AB.TXT",    "ABC.TXT",   "B",         "BRIEF.TXT", "DATEN.DAT", "0NULL.BIN",
      "9.9",        "_UNTEN.X",  "Z",         "ZZZZZZZZ.ZZZ", "TEXT1.ZEB", "TEXT2.ZEB", "TEXT10.ZEB", "LISTE.$$$",
      "KONTO.DBF",  "M-1.TXT",   "M_1.TXT",   "ROH.BIN",   "X1",        "X10",       "X2",        "Q.Q",
      "BLOCK.000",  "BLOCK.001", "SOAK.LOG",  "SPARSE.BIN", "GROSS.DAT", "M\x9aLL.TXT",
  };
  return names;
}

// A file that cannot be opened reads as empty, so it shows up as a difference wherever the model
// holds content.
Content ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void FillBlock(Random& random, sim::Block& data) {
  // Draws 3 and 4 both reach the default, so two blocks in five are random bytes throughout; the
  // other three kinds get one in five each.
  switch (random.Below(5)) {
    case 0:
      data.fill(0x00);
      break;
    case 1:
      data.fill(random.Byte());
      break;
    case 2:  // the codes the byte loop acts on, inside a block where they are data
      for (std::uint8_t& byte : data) byte = random.Pick<std::uint8_t>(std::array<std::uint8_t, 6>{0x11, 0x12, 0x13, 0x0E, 0x0C, 0x1A});
      break;
    default:
      for (std::uint8_t& byte : data) byte = random.Byte();
  }
}

}  // namespace

// The model keeps names as CP437 bytes while the disk has them in UTF-8, so a path built without
// this conversion would miss M\x9aLL.TXT.
std::string Soak::HostPath(const std::string& name) const { return drive_ + "/" + Cp437ToUtf8(name); }

// Mostly a slot that holds a file, sometimes any slot, now and then one past the table.
int Soak::PickSlot(bool open) {
  // The parameter is a preference, not a promise: the other draws, and a table with no open slot,
  // fall through to the last line. Callers still have to ask files_.Open before they use NameIn.
  if (open && random_.Percent(85)) {
    std::vector<int> slots;
    for (int slot = 0; slot < FileModel::Slots; ++slot) {
      if (files_.Open(slot)) slots.push_back(slot);
    }
    if (!slots.empty()) return random_.Pick<int>(slots);
  }
  // Slots 0 to 20 exist; 21 to 255 still fit the one byte a command carries and must be answered
  // with NotOpen.
  return random_.Percent(95) ? random_.Between(0, FileModel::Slots - 1) : random_.Between(FileModel::Slots, 255);
}

// Mostly the first blocks; some further out; rarely far, up to the last block.
std::uint16_t Soak::PickBlock() {
  int kind = static_cast<int>(random_.Below(1000));
  if (kind < 850) return static_cast<std::uint16_t>(random_.Between(0, 7));
  if (kind < 980) return static_cast<std::uint16_t>(random_.Between(8, 255));
  if (kind < 997) return static_cast<std::uint16_t>(random_.Between(256, 4095));
  // Writing this block makes the file 65536 * 512 bytes long, 32 MiB, in the model as well as on
  // the disk, and CheckFiles then reads it whole. Hence only 3 draws in 1000.
  return 65535;
}

bool Soak::ExpectStatus(std::uint8_t expected, const std::string& command) {
  // One time in ten the status is fetched twice, since asking for it must not change it.
  for (int times = random_.Percent(10) ? 2 : 1; times > 0; --times) {
    std::optional<std::uint8_t> status = peer_.GetStatus(Patience);
    if (!status) return Fail("no reply to GetStatus after " + command);
    ++figures_.statusChecks;
    if (*status != expected) {
      return Fail(command + " left status " + std::to_string(*status) + ", expected " + std::to_string(expected));
    }
  }
  // Kept for FileCommand, which now and then asks for the status with no command before it.
  status_ = expected;
  return true;
}

bool Soak::FileCommand() {
  // Out of 100 draws, 22 create or open, 5 open something missing, 30 write, 27 read, 14 close or
  // erase, and 2 only ask for the status again.
  int kind = static_cast<int>(random_.Below(100));
  if (kind < 22) return CreateOrOpen();
  if (kind < 27) return OpenWhatIsMissing();
  if (kind < 57) return WriteBlock();
  if (kind < 84) return ReadBlock();
  if (kind < 98) return CloseOrErase();
  return ExpectStatus(status_, "nothing");  // the status stays until the next file command
}

bool Soak::CreateOrOpen() {
  const int slot = PickSlot(false);
  std::vector<std::string> free;
  for (const std::string& name : NamePool()) {
    // A name open in another slot is left out, because the model allows a file in one slot at a
    // time; the name in this very slot may be used again. The 21 slots can hold at most 21 of the
    // 30 names, so free is never empty, which Pick needs.
    if (!files_.OpenAnywhere(name) || (files_.Open(slot) && files_.NameIn(slot) == name)) free.push_back(name);
  }
  const std::string name = random_.Pick<std::string>(free);
  // An existing file is opened in 70 of 100 cases and otherwise created anew, which must empty it.
  const bool open = files_.Exists(name) && random_.Percent(70);
  lastCommand_ = std::string(open ? "OpenFile " : "CreateFile ") + std::to_string(slot) + " " + Cp437ToUtf8(name);
  if (!(open ? peer_.OpenFile(static_cast<std::uint8_t>(slot), name)
             : peer_.CreateFile(static_cast<std::uint8_t>(slot), name))) {
    return Fail("line blocked");
  }
  const std::uint8_t expected = open ? files_.OpenExisting(slot, name) : files_.Create(slot, name);
  // Also noted for a slot past the table, where nothing is created: CheckFiles walks the model's
  // files, so a name the model lacks is passed over.
  if (!open) written_.insert(name);
  if (!ExpectStatus(expected, lastCommand_)) return false;
  // The model's file is empty at this point, so this checks that the file is on the disk with
  // length 0 and compares no block.
  if (!open && slot < FileModel::Slots) return CheckWrittenBlock(name, 0);
  return true;
}

bool Soak::OpenWhatIsMissing() {
  const int slot = PickSlot(false);
  std::vector<std::string> missing;
  for (const std::string& name : NamePool()) {
    if (!files_.Exists(name)) missing.push_back(name);
  }
  // Once every name of the pool exists, a missing directory is the only way left to make an open
  // fail.
  const bool noDirectory = missing.empty() || random_.Percent(30);
  const std::string name = noDirectory ? std::string("KEINS\\") + random_.Pick<std::string>(NamePool())
                                       : random_.Pick<std::string>(missing);
  lastCommand_ = "OpenFile " + std::to_string(slot) + " " + Cp437ToUtf8(name);
  if (!peer_.OpenFile(static_cast<std::uint8_t>(slot), name)) return Fail("line blocked");
  // The failed open also unbinds whatever the slot held before. That file keeps its content and
  // can be opened again later.
  return ExpectStatus(files_.OpenMissing(slot, noDirectory ? FileModel::PathNotFound : FileModel::FileNotFound),
                      lastCommand_);
}

bool Soak::WriteBlock() {
  const int slot = PickSlot(true);
  const std::uint16_t block = PickBlock();
  sim::Block data;
  FillBlock(random_, data);
  lastCommand_ = "WriteBlock " + std::to_string(slot) + " " + std::to_string(block);
  if (!peer_.WriteBlock(static_cast<std::uint8_t>(slot), block, data)) return Fail("line blocked");
  ++figures_.blocksWritten;
  const bool open = files_.Open(slot);
  // NameIn may only be called on an open slot. For a closed one the block is sent all the same,
  // and the model expects NotOpen and no change on the disk.
  if (open) written_.insert(files_.NameIn(slot));
  // The model takes the write before the status is compared, so CheckWrittenBlock below finds the
  // new content there. The disk is looked at only after the status has come back.
  if (!ExpectStatus(files_.Write(slot, block, data), lastCommand_)) return false;
  return !open || CheckWrittenBlock(files_.NameIn(slot), block);
}

bool Soak::ReadBlock() {
  const int slot = PickSlot(true);
  std::uint16_t block = PickBlock();
  if (files_.Open(slot) && random_.Percent(70)) {
    const std::size_t blocks = files_.Files().at(files_.NameIn(slot)).size() / BlockSize;
    // The range goes one block past the end on purpose: a file of 1536 bytes has blocks 0 to 2,
    // and Below(4) can also give 3, which must return zeros and ShortRead. The cap keeps the
    // number within 16 bits for a file of 65536 blocks.
    block = static_cast<std::uint16_t>(random_.Below(static_cast<std::uint32_t>(std::min<std::size_t>(blocks, 65535) + 1)));
  }
  lastCommand_ = "ReadBlock " + std::to_string(slot) + " " + std::to_string(block);
  std::optional<sim::Block> reply = peer_.ReadBlock(static_cast<std::uint8_t>(slot), block, Patience);
  if (!reply) return Fail("the 512 bytes of the reply did not come");
  ++figures_.blocksRead;
  sim::Block expected;
  const std::uint8_t status = files_.Read(slot, block, expected);
  // The 512 bytes come even when the slot is closed or the block lies past the end; the model then
  // expects zeros, so the comparison holds for those cases too.
  auto differs = std::mismatch(expected.begin(), expected.end(), reply->begin());
  if (differs.first != expected.end()) {
    return Fail("reply byte " + std::to_string(differs.first - expected.begin()) + " is " +
                std::to_string(*differs.second) + ", expected " + std::to_string(*differs.first));
  }
  return ExpectStatus(status, lastCommand_);
}

bool Soak::CloseOrErase() {
  const int slot = PickSlot(true);
  const bool erase = random_.Percent(35);
  const bool open = files_.Open(slot);
  // Copied now, because Close and Erase reset the slot and the name is still needed for the look
  // at the disk.
  const std::string name = open ? files_.NameIn(slot) : std::string();
  lastCommand_ = std::string(erase ? "EraseFile " : "CloseFile ") + std::to_string(slot);
  if (!(erase ? peer_.EraseFile(static_cast<std::uint8_t>(slot)) : peer_.CloseFile(static_cast<std::uint8_t>(slot)))) {
    return Fail("line blocked");
  }
  if (!ExpectStatus(erase ? files_.Erase(slot) : files_.Close(slot), lastCommand_)) return false;
  if (erase && open && std::filesystem::exists(HostPath(name))) return Fail(Cp437ToUtf8(name) + " is still on the disk");
  return true;
}

// The file's length and the block just written, straight from the disk.
bool Soak::CheckWrittenBlock(const std::string& name, std::uint16_t block) {
  // The name must be in the model, and for a file with content the block must lie inside it.
  // Create and Write see to both before this is called.
  const Content& model = files_.Files().at(name);
  struct stat status {};
  if (::stat(HostPath(name).c_str(), &status) != 0) return Fail(Cp437ToUtf8(name) + " is not on the disk");
  // Only what the program has handed to the operating system counts here, so bytes still held in a
  // buffer of its own show as a wrong length.
  if (static_cast<std::size_t>(status.st_size) != model.size()) {
    return Fail(Cp437ToUtf8(name) + " holds " + std::to_string(status.st_size) + " bytes, expected " +
                std::to_string(model.size()));
  }
  if (model.empty()) return true;
  std::ifstream file(HostPath(name), std::ios::binary);
  file.seekg(static_cast<std::streamoff>(std::size_t{block} * BlockSize));
  sim::Block onDisk{};
  file.read(reinterpret_cast<char*>(onDisk.data()), BlockSize);
  if (!std::equal(onDisk.begin(), onDisk.end(), model.begin() + static_cast<std::ptrdiff_t>(std::size_t{block} * BlockSize))) {
    return Fail("block " + std::to_string(block) + " of " + Cp437ToUtf8(name) + " differs on the disk");
  }
  return true;
}

// Every file of drive C as the model has it, and no other.
bool Soak::CheckFiles(bool all) {
  std::set<std::string> onDisk;
  for (const auto& entry : std::filesystem::directory_iterator(drive_)) onDisk.insert(entry.path().filename().string());
  std::set<std::string> expected;
  for (const auto& [name, content] : files_.Files()) expected.insert(Cp437ToUtf8(name));
  // Names come first, as whole sets: a leftover file and a missing one both fail here, before
  // content is read.
  if (onDisk != expected) {
    std::string shown;
    for (const std::string& name : onDisk) shown += " " + name;
    return Fail("drive C holds" + shown);
  }
  for (const auto& [name, content] : files_.Files()) {
    if (!all && written_.count(name) == 0) continue;
    ++figures_.fileChecks;
    Content found = ReadWhole(HostPath(name));
    if (found != content) {
      // The comparison stops at the end of the shorter side, so a file cut off at 1024 of 1536
      // bytes, but equal up to there, is reported as differing from byte 1024.
      auto differs = std::mismatch(found.begin(), found.end(), content.begin(), content.end());
      return Fail(Cp437ToUtf8(name) + " differs on the disk from byte " + std::to_string(differs.first - found.begin()) +
                  " (" + std::to_string(found.size()) + " bytes, expected " + std::to_string(content.size()) + ")");
    }
  }
  // Reached only when everything compared was equal, so no changed file drops off the list
  // unchecked.
  written_.clear();
  return true;
}

}  // namespace soak
