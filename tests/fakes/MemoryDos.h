/*
 * Keeps whole DOS drives in memory so that file code can be tested without a disk. Calls that take
 * a name pass it through Resolve, which finds the drive, the directory node and the last part of
 * the name. Open and Create then hand out a handle that shares the file's byte vector with its
 * node, and Read, Write and Seek work on that handle alone. Free space is not stored but summed
 * from the tree when needed. A drive must be added before files are put on it, and injected faults
 * are checked before a call changes any file.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DosServices.h"

namespace fakes {

// DOS file and directory services over an in-memory tree: drives A to E,
// each with its own current directory; directory entries in the order they
// were added, with "." and ".." leading every subdirectory; files with
// attributes; a capacity per drive, so that a write can run the disk full.
// A drive can be made unreadable (every access fails as "not ready"), and
// any call can be made to fail with a chosen code.
class MemoryDos : public platform::DosServices {
 public:
  // The operations that FailNext can hit and onCall reports. CloseAndDelete has no value of its
  // own: it passes through Close and then Delete.
  enum class Call { Open, Create, Seek, Read, Write, Close, Delete, TrueName, FindFirst, FindNext, ChangeDirectory };

  static constexpr std::uint32_t DefaultCapacity = 100'000'000;
  static constexpr platform::DosHandle FirstFileHandle = 5;  // 0 to 4 are DOS's own
  static constexpr std::uint8_t NotReady = platform::NotReady;

  // Drive C exists, is empty and is current.
  MemoryDos() { AddDrive('C'); }

  // The letter must be A to E, in either case. Adding a drive again replaces its tree with an
  // empty one.
  void AddDrive(char letter, std::uint32_t capacity = DefaultCapacity) {
    Drive& drive = drives_[DriveIndex(letter)];
    drive.present = true;
    drive.capacity = capacity;
    drive.root = std::make_unique<Node>();
    drive.root->attribute = platform::AttributeDirectory;
    // This is a plain pointer into the tree, so it has to be set anew along with the root, or it
    // would point at a destroyed node.
    drive.current = drive.root.get();
  }
  // Resolve, FreeSpace and CurrentDirectory look at this flag. The tree is kept, so the files are
  // there again once the drive is made readable.
  void SetReadable(char letter, bool readable) { drives_[DriveIndex(letter)].readable = readable; }
  // The capacity may be set below what is already stored; the drive then simply has nothing free.
  void SetCapacity(char letter, std::uint32_t capacity) { drives_[DriveIndex(letter)].capacity = capacity; }

  // Full names ("C:\TEXTE\BRIEF.TXT"); missing directories on the way are made.
  void AddFile(std::string_view path, std::vector<std::uint8_t> bytes = {},
               std::uint8_t attribute = platform::AttributeArchive) {
    // A new vector is put in place rather than the old one refilled, so a handle opened earlier
    // keeps the former contents. The capacity is not checked here.
    Node& node = Make(path, attribute);
    node.data = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  }
  void AddFile(std::string_view path, std::string_view text) { AddFile(path, std::vector<std::uint8_t>(text.begin(), text.end())); }
  // A node is a directory because its data is null, not because of this attribute. The attribute
  // decides how searches see it, so a hidden directory needs both the hidden and the directory
  // bit.
  void AddDirectory(std::string_view path, std::uint8_t attribute = platform::AttributeDirectory) {
    Make(path, attribute);
  }

  // True for directories as well, false on an unreadable drive. It goes round Fault, so a check by
  // the test neither uses up an injected fault nor triggers onCall.
  bool Exists(std::string_view path) { return Lookup(path) != nullptr; }
  // Returns a copy; a missing file, a directory and an empty file all give an empty vector.
  std::vector<std::uint8_t> Contents(std::string_view path) {
    Node* node = Lookup(path);
    return node != nullptr && node->data ? *node->data : std::vector<std::uint8_t>{};
  }

  // The next `times` calls of `call` fail with `code` and change nothing.
  void FailNext(Call call, std::uint8_t code, int times = 1) { faults_[call] = {code, times}; }

  // Called as each faultable call begins, e.g. to see the screen at that moment.
  std::function<void(Call)> onCall;

  // Counts file handles only, so a test can expect 0 once the code under test has closed all its
  // files.
  int OpenHandles() const { return static_cast<int>(handles_.size()); }
  int StandardCloses() const { return standardCloses_; }
  std::vector<std::uint8_t> standardOutput;  // what was written to handle 1

  // --- DosServices ---

  platform::DosResult<platform::DosHandle> Open(std::string_view name) override {
    if (std::uint8_t fault = Fault(Call::Open)) return {fault, 0};
    Place place = Resolve(name);
    if (place.error != platform::DosOk) return {place.error, 0};
    Node* node = Child(*place.directory, place.leaf);
    if (node == nullptr) return {platform::DosFileNotFound, 0};
    // Handles carry no access mode and can always be written through, so a read-only file is
    // refused at this point. Null data means the name is a directory.
    if (!node->data || (node->attribute & platform::AttributeReadOnly) != 0) return {platform::DosAccessDenied, 0};
    return NewHandle(node->data, *place.drive);
  }

  platform::DosResult<platform::DosHandle> Create(std::string_view name) override {
    if (std::uint8_t fault = Fault(Call::Create)) return {fault, 0};
    Place place = Resolve(name);
    if (place.error != platform::DosOk) return {place.error, 0};
    // Names such as "C:\" or ".." end at a directory and leave no file name to create.
    if (place.leaf.empty()) return {platform::DosPathNotFound, 0};
    Node* node = Child(*place.directory, place.leaf);
    if (node != nullptr && (!node->data || (node->attribute & platform::AttributeReadOnly) != 0)) {
      return {platform::DosAccessDenied, 0};
    }
    // NewHandle checks the limit too, but by then the file would have been added or emptied.
    // Checking first leaves the disk unchanged when no handle is free.
    if (handles_.size() >= handleLimit) return {platform::DosTooManyOpenFiles, 0};
    if (node == nullptr) node = &Append(*place.directory, place.leaf, platform::AttributeArchive);
    // A node just appended has null data and would count as a directory until it gets a vector.
    if (!node->data) node->data = std::make_shared<std::vector<std::uint8_t>>();
    // The shared vector is emptied in place, so other handles open on this file see it shrink too.
    node->data->clear();
    node->attribute = platform::AttributeArchive;
    return NewHandle(node->data, *place.drive);
  }

  std::uint8_t Seek(platform::DosHandle handle, std::uint32_t position) override {
    if (std::uint8_t fault = Fault(Call::Seek)) return fault;
    if (IsStandard(handle)) return platform::DosOk;
    auto open = handles_.find(handle);
    if (open == handles_.end()) return platform::DosInvalidHandle;
    // Any position is accepted, even past the end: a Read there returns 0 bytes, and a Write fills
    // the gap if the disk has room.
    open->second.position = position;
    return platform::DosOk;
  }

  platform::DosResult<std::uint16_t> Read(platform::DosHandle handle, std::span<std::uint8_t> buffer) override {
    if (std::uint8_t fault = Fault(Call::Read)) return {fault, 0};
    // Standard input behaves as if at its end: no error and no bytes.
    if (IsStandard(handle)) return {platform::DosOk, 0};
    auto open = handles_.find(handle);
    if (open == handles_.end()) return {platform::DosInvalidHandle, 0};
    OpenFile& file = open->second;
    const std::vector<std::uint8_t>& data = *file.data;
    // Testing the position first keeps the subtraction from wrapping below zero. With 10 bytes of
    // data, position 8 and a buffer of 4, the count is 2.
    std::size_t count = file.position >= data.size() ? 0 : std::min(buffer.size(), data.size() - file.position);
    std::copy_n(data.begin() + file.position, count, buffer.begin());
    file.position += static_cast<std::uint32_t>(count);
    return {platform::DosOk, static_cast<std::uint16_t>(count)};
  }

  // A write past the end fills the gap with zeros; a full disk takes what fits.
  platform::DosResult<std::uint16_t> Write(platform::DosHandle handle, std::span<const std::uint8_t> bytes) override {
    if (std::uint8_t fault = Fault(Call::Write)) return {fault, 0};
    if (handle == platform::StandardOutput) {
      standardOutput.insert(standardOutput.end(), bytes.begin(), bytes.end());
      return {platform::DosOk, static_cast<std::uint16_t>(bytes.size())};
    }
    auto open = handles_.find(handle);
    if (open == handles_.end()) return {platform::DosInvalidHandle, 0};
    OpenFile& file = open->second;
    std::vector<std::uint8_t>& data = *file.data;
    // The largest size this file may reach: what it holds now plus what is free on its drive.
    // Overwriting existing bytes therefore works even on a full disk. With 100 bytes stored and 50
    // free, the limit is 150, and 80 bytes written at position 100 are cut to 50.
    std::uint64_t limit = data.size() + Free(*file.drive);
    std::uint64_t end = std::min<std::uint64_t>(file.position + bytes.size(), limit);
    // A position beyond the limit would make the difference wrap, so it counts as nothing written.
    std::size_t count = end > file.position ? static_cast<std::size_t>(end - file.position) : 0;
    // A full disk is reported as DOS does it, by a short count with no error, so callers have to
    // compare counts. Leaving here also keeps the file from growing when nothing can be stored.
    if (count == 0) return {platform::DosOk, 0};
    // Only ever grows the file; a write in the middle keeps what follows it.
    if (end > data.size()) data.resize(static_cast<std::size_t>(end), 0);
    std::copy_n(bytes.begin(), count, data.begin() + file.position);
    file.position += static_cast<std::uint32_t>(count);
    return {platform::DosOk, static_cast<std::uint16_t>(count)};
  }

  std::uint8_t Close(platform::DosHandle handle) override {
    // An injected fault returns before the handle is erased, so the handle stays open and still
    // counts in OpenHandles.
    if (std::uint8_t fault = Fault(Call::Close)) return fault;
    if (IsStandard(handle)) {
      // Standard handles are only counted and go on working after a close.
      ++standardCloses_;
      return platform::DosOk;
    }
    return handles_.erase(handle) == 1 ? platform::DosOk : platform::DosInvalidHandle;
  }

  std::uint8_t Delete(std::string_view name) override {
    if (std::uint8_t fault = Fault(Call::Delete)) return fault;
    Place place = Resolve(name);
    if (place.error != platform::DosOk) return place.error;
    auto& children = place.directory->children;
    auto found = std::find_if(children.begin(), children.end(), [&](const auto& c) { return c->name == place.leaf; });
    if (found == children.end()) return platform::DosFileNotFound;
    if (!(*found)->data || ((*found)->attribute & platform::AttributeReadOnly) != 0) return platform::DosAccessDenied;
    // Removes the node only. A handle still open on the file shares the bytes and can go on using
    // them, but they no longer count as used space.
    children.erase(found);
    return platform::DosOk;
  }

  // The file is known by its contents' identity, as a host knows it by its inode.
  std::uint8_t CloseAndDelete(platform::DosHandle handle) override {
    // Close erases the handle's entry, so the data and the drive must be fetched before it.
    auto open = handles_.find(handle);
    std::shared_ptr<std::vector<std::uint8_t>> data = open != handles_.end() ? open->second.data : nullptr;
    Drive* drive = open != handles_.end() ? open->second.drive : nullptr;
    if (std::uint8_t error = Close(handle)) return error;
    // If the fault strikes here, the handle is already closed while the file is still in its
    // directory.
    if (std::uint8_t fault = Fault(Call::Delete)) return fault;
    // Standard handles get this far: their close succeeds, but there is no file behind them to
    // delete.
    if (!data || drive == nullptr) return platform::DosAccessDenied;
    Node* node = Holding(*drive->root, data);
    if (node == nullptr) return platform::DosFileNotFound;
    if ((node->attribute & platform::AttributeReadOnly) != 0) return platform::DosAccessDenied;
    auto& siblings = node->parent->children;
    // The node is found by its address. It must be in this list, since Holding returned it as a
    // child, which also means that its parent is not null.
    siblings.erase(std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == node; }));
    return platform::DosOk;
  }

  // The last part need not exist, only the directories before it. With C:\TEXTE current,
  // "..\neu.txt" becomes "C:\NEU.TXT".
  std::uint8_t TrueName(std::string_view name, platform::DosPath& out) override {
    if (std::uint8_t fault = Fault(Call::TrueName)) return fault;
    Place place = Resolve(name);
    if (place.error != platform::DosOk) return place.error;
    std::string full = FullName(place.driveIndex, *place.directory);
    // Only a root's full name ends in a backslash already; other directories need one added.
    if (!place.leaf.empty()) full += (full.back() == '\\' ? "" : "\\") + place.leaf;
    out.Assign(full);
    return platform::DosOk;
  }

  platform::DosResult<std::uint16_t> GetDeviceInfo(platform::DosHandle handle) override {
    // Bit 7 is set, which marks a character device; an open file gets 0 below, with that bit
    // clear.
    if (IsStandard(handle)) return {platform::DosOk, 0x80D3};
    return {handles_.count(handle) != 0 ? platform::DosOk : platform::DosInvalidHandle, 0};
  }
  std::uint8_t SetDeviceInfo(platform::DosHandle, std::uint16_t) override { return platform::DosOk; }

  std::uint8_t FindFirst(std::string_view pattern, std::uint8_t attributes, platform::FindRecord& entry) override {
    // The old results go before anything can fail, so a FindNext after a failed FindFirst finds
    // nothing instead of continuing the earlier search. There is one result list, so a new search
    // ends the previous one.
    found_.clear();
    next_ = 0;
    if (std::uint8_t fault = Fault(Call::FindFirst)) return fault;
    Place place = Resolve(pattern);
    if (place.error != platform::DosOk) return place.error;
    // These two patterns match everything; any other is compared as an exact name, which Split has
    // already put in upper case.
    bool all = place.leaf == "*.*" || place.leaf == "*";
    // A root has no parent and so no dot entries. Elsewhere they come first, and only when
    // directories are asked for.
    if ((attributes & platform::AttributeDirectory) != 0 && place.directory->parent != nullptr && all) {
      found_.push_back(Record(platform::AttributeDirectory, 0, "."));
      found_.push_back(Record(platform::AttributeDirectory, 0, ".."));
    }
    for (const auto& child : place.directory->children) {
      if (!all && child->name != place.leaf) continue;
      if (Matches(child->attribute, attributes)) {
        std::uint32_t size = child->data ? static_cast<std::uint32_t>(child->data->size()) : 0;
        found_.push_back(Record(child->attribute, size, child->name));
      }
    }
    // With no match this gives DosNoMoreFiles, the same code that ends a FindNext loop.
    return TakeFound(entry);
  }

  std::uint8_t FindNext(platform::FindRecord& entry) override {
    if (std::uint8_t fault = Fault(Call::FindNext)) return fault;
    return TakeFound(entry);
  }

  std::int32_t FreeSpace(std::uint8_t drive) override {
    // Here 0 means the current drive and 1 means A, while SelectDisk and CurrentDisk count A as 0.
    // So C is 3 here and 2 there.
    int index = drive == 0 ? current_ : drive - 1;
    if (index < 0 || index >= DriveCount || !drives_[index].present || !drives_[index].readable) return -1;
    // A capacity can exceed what a signed 32-bit number holds. Without the cap, a large value
    // would turn negative and look like the error result.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(Free(drives_[index]), 0x7FFFFFFF));
  }

  void SelectDisk(std::uint8_t drive) override {
    // A missing drive is ignored without an error; the caller can tell by asking CurrentDisk
    // afterwards.
    if (drive < DriveCount && drives_[drive].present) current_ = drive;
  }
  std::uint8_t CurrentDisk() override { return static_cast<std::uint8_t>(current_); }

  std::uint8_t CurrentDirectory(std::uint8_t drive, platform::DosPath& out) override {
    int index = drive == 0 ? current_ : drive - 1;
    if (index < 0 || index >= DriveCount || !drives_[index].present) return platform::DosInvalidDrive;
    if (!drives_[index].readable) return NotReady;
    // Cuts off the drive, colon and first backslash: "C:\TEXTE\ALT" gives "TEXTE\ALT", and the
    // root "C:\" gives an empty string.
    out.Assign(FullName(index, *drives_[index].current).substr(3));
    return platform::DosOk;
  }

  std::uint8_t ChangeDirectory(std::string_view path) override {
    if (std::uint8_t fault = Fault(Call::ChangeDirectory)) return fault;
    Place place = Resolve(path);
    if (place.error != platform::DosOk) return place.error;
    Node* target = place.directory;
    // An empty last part means that Resolve already ended at the wanted directory, as for "\" or
    // "..".
    if (!place.leaf.empty()) {
      target = Child(*place.directory, place.leaf);
      if (target == nullptr || target->data) return platform::DosPathNotFound;
    }
    // Changes the directory of the drive named in the path, but not which drive is current:
    // "D:\ALT" takes effect for names that start with "D:" or once D is selected.
    place.drive->current = target;
    return platform::DosOk;
  }

  // Applies to files only, as standard handles are not in the table. A test can lower it to bring
  // on "too many open files".
  std::size_t handleLimit = 15;

 private:
  static constexpr int DriveCount = 5;

  // Children are held through unique_ptr so that a node keeps its address when the list grows;
  // parent and Drive::current rely on that. Only a root has a null parent, which is how the code
  // recognises it.
  struct Node {
    std::string name;
    std::uint8_t attribute = 0;
    std::shared_ptr<std::vector<std::uint8_t>> data;  // null for a directory
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;
  };
  struct Drive {
    bool present = false;
    bool readable = true;
    std::uint32_t capacity = 0;
    std::unique_ptr<Node> root;
    Node* current = nullptr;
  };
  // Sharing the data lets a handle outlive its directory entry. The drive is kept so that Write
  // knows whose free space to use.
  struct OpenFile {
    std::shared_ptr<std::vector<std::uint8_t>> data;
    Drive* drive;
    std::uint32_t position = 0;
  };
  // Callers must check error first: unless it is DosOk, directory may be null. The last part may
  // name something that does not exist, since Create needs exactly that.
  struct Place {
    std::uint8_t error = platform::DosOk;
    int driveIndex = 0;
    Drive* drive = nullptr;
    Node* directory = nullptr;
    std::string leaf;  // upper case; empty when the name ends at a directory
  };
  struct Injected {
    std::uint8_t code = 0;
    int times = 0;
  };

  static platform::FindRecord Record(std::uint8_t attribute, std::uint32_t size, std::string_view name) {
    platform::FindRecord record;
    record.attribute = attribute;
    record.size = size;
    record.name.Assign(name);
    return record;
  }
  // Clearing bit 0x20 turns a lower-case letter into upper case: 'c' (0x63) becomes 'C' (0x43) and
  // gives 2. Other characters can fall outside 0 to 4, which Resolve checks for names from the
  // code under test.
  static int DriveIndex(char letter) { return (letter & ~0x20) - 'A'; }
  static bool IsStandard(platform::DosHandle handle) {
    return handle == platform::StandardInput || handle == platform::StandardOutput;
  }
  // Only a to z change; umlauts and other characters outside ASCII are kept, so they must match
  // exactly.
  static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

  // Attribute 0 finds plain files only; hidden, system and directory entries
  // need their bit in the search attribute. Volume labels never show.
  static bool Matches(std::uint8_t entry, std::uint8_t search) {
    if ((entry & platform::AttributeVolume) != 0) return false;
    std::uint8_t special = platform::AttributeHidden | platform::AttributeSystem | platform::AttributeDirectory;
    // Keeps the special bits of the entry that the search did not ask for; any left over hides it.
    // A hidden directory thus needs both bits in the search, while plain files always match.
    // Read-only and archive play no part.
    return (entry & special & ~search) == 0;
  }

  std::uint8_t TakeFound(platform::FindRecord& entry) {
    if (next_ >= found_.size()) return platform::DosNoMoreFiles;
    entry = found_[next_++];
    return platform::DosOk;
  }

  std::uint8_t Fault(Call call) {
    // Runs before the fault is looked up, so the callback may itself call FailNext and hit the
    // very call it is being told about.
    if (onCall) onCall(call);
    auto fault = faults_.find(call);
    // 0 means "no fault" to the callers, so only codes other than 0 can be injected.
    if (fault == faults_.end() || fault->second.times == 0) return 0;
    --fault->second.times;
    return fault->second.code;
  }

  // Adds up file bytes exactly, without rounding to clusters; directories and their entries take
  // no space.
  static std::uint64_t Used(const Node& node) {
    std::uint64_t total = node.data ? node.data->size() : 0;
    for (const auto& child : node.children) total += Used(*child);
    return total;
  }
  static std::uint64_t Free(const Drive& drive) {
    std::uint64_t used = Used(*drive.root);
    // The comparison keeps the unsigned subtraction from wrapping when the capacity was set below
    // the space in use.
    return used >= drive.capacity ? 0 : drive.capacity - used;
  }

  platform::DosResult<platform::DosHandle> NewHandle(std::shared_ptr<std::vector<std::uint8_t>> data, Drive& drive) {
    if (handles_.size() >= handleLimit) return {platform::DosTooManyOpenFiles, 0};
    // Takes the lowest free number, as DOS does: with 5 and 6 open, closing 5 makes 5 the next
    // handle given out.
    platform::DosHandle handle = FirstFileHandle;
    while (handles_.count(handle) != 0) ++handle;
    handles_[handle] = OpenFile{std::move(data), &drive, 0};
    return {platform::DosOk, handle};
  }

  // Searches the whole tree depth first for the node that shares this very vector; equal contents
  // do not count. The data must not be null, or the first directory would match.
  static Node* Holding(Node& directory, const std::shared_ptr<std::vector<std::uint8_t>>& data) {
    for (const auto& child : directory.children) {
      if (child->data == data) return child.get();
      if (!child->data) {
        if (Node* found = Holding(*child, data)) return found;
      }
    }
    return nullptr;
  }

  // Compares names exactly, so the name must already be in upper case, as Split leaves it.
  static Node* Child(Node& directory, std::string_view name) {
    for (const auto& child : directory.children) {
      if (child->name == name) return child.get();
    }
    return nullptr;
  }
  static Node& Append(Node& directory, std::string name, std::uint8_t attribute) {
    auto node = std::make_unique<Node>();
    node->name = std::move(name);
    node->attribute = attribute;
    node->parent = &directory;
    directory.children.push_back(std::move(node));
    // The reference stays valid when more children are added, because the list holds pointers to
    // the nodes.
    return *directory.children.back();
  }

  std::string FullName(int driveIndex, const Node& directory) const {
    std::string path;
    // Walks up to the root and puts each name in front: from ALT, "\ALT" becomes "\TEXTE\ALT". The
    // root adds nothing, which is why an empty path is turned into "\" below.
    for (const Node* node = &directory; node->parent != nullptr; node = node->parent) path = "\\" + node->name + path;
    return std::string(1, static_cast<char>('A' + driveIndex)) + ":" + (path.empty() ? "\\" : path);
  }

  // Splits a DOS name into its drive, the directory it lies in and its last
  // part, walking "." and ".." on the way.
  Place Resolve(std::string_view name) {
    Place place;
    place.driveIndex = current_;
    if (name.size() >= 2 && name[1] == ':') {
      place.driveIndex = DriveIndex(name[0]);
      name.remove_prefix(2);
    }
    if (place.driveIndex < 0 || place.driveIndex >= DriveCount || !drives_[place.driveIndex].present) {
      place.error = platform::DosPathNotFound;
      return place;
    }
    place.drive = &drives_[place.driveIndex];
    if (!place.drive->readable) {
      place.error = NotReady;
      return place;
    }
    // Each drive has its own current directory, so "D:X" starts from D's even while C is current.
    Node* directory = place.drive->current;
    // Split drops empty parts, so a leading separator would go unnoticed unless it is checked
    // here.
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) directory = place.drive->root.get();
    std::vector<std::string> parts = Split(name);
    // Stops before the last part, which need not exist. A trailing separator changes nothing:
    // "C:\TEXTE\" still gives TEXTE as the last part.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      directory = Step(directory, parts[i]);
      if (directory == nullptr) {
        place.error = platform::DosPathNotFound;
        return place;
      }
    }
    place.leaf = parts.empty() ? "" : parts.back();
    // A closing dot part names a directory, not an entry in one, so it is walked as well:
    // "C:\TEXTE\.." ends at the root with an empty last part.
    if (place.leaf == "." || place.leaf == "..") {
      directory = Step(directory, place.leaf);
      place.leaf.clear();
      if (directory == nullptr) place.error = platform::DosPathNotFound;
    }
    place.directory = directory;
    return place;
  }

  // Returns null when the way is blocked: by a missing name, by a file in the middle of a path, or
  // by ".." at a root, whose parent is null.
  static Node* Step(Node* directory, const std::string& part) {
    if (part == ".") return directory;
    if (part == "..") return directory->parent;
    Node* child = Child(*directory, part);
    return child != nullptr && !child->data ? child : nullptr;
  }

  static std::vector<std::string> Split(std::string_view name) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : name) {
      if (c == '\\' || c == '/') {
        // Leading, trailing and doubled separators yield no empty parts: "\Texte\\brief.txt" gives
        // TEXTE and BRIEF.TXT.
        if (!part.empty()) parts.push_back(part);
        part.clear();
      } else {
        part.push_back(Upper(c));
      }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
  }

  // Builds a full name's directories as needed; the last part gets the attribute.
  Node& Make(std::string_view path, std::uint8_t attribute) {
    // The path must start with a letter and a colon, and that drive must have been added, since
    // its root is used unchecked.
    Drive& drive = drives_[DriveIndex(path[0])];
    Node* directory = drive.root.get();
    std::vector<std::string> parts = Split(path.substr(2));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      Node* next = Child(*directory, parts[i]);
      directory = next != nullptr ? next : &Append(*directory, parts[i], platform::AttributeDirectory);
    }
    // Needs at least one part, so a bare root such as "C:\" cannot be passed.
    Node* node = Child(*directory, parts.back());
    if (node == nullptr) node = &Append(*directory, parts.back(), attribute);
    // Also set on a node that was already there, so adding a file again can change its attribute.
    node->attribute = attribute;
    return *node;
  }

  Node* Lookup(std::string_view path) {
    Place place = Resolve(path);
    if (place.error != platform::DosOk) return nullptr;
    // Handles the empty last part, so that the name of a root finds the root itself.
    return place.leaf.empty() ? place.directory : Child(*place.directory, place.leaf);
  }

  // A fixed array, so the Drive pointers held by open files stay valid when drives are added.
  std::array<Drive, DriveCount> drives_{};
  int current_ = 2;  // C
  std::map<platform::DosHandle, OpenFile> handles_;
  std::map<Call, Injected> faults_;
  // The results are copies made by FindFirst, so files can be deleted or created during a FindNext
  // loop without disturbing it.
  std::vector<platform::FindRecord> found_;
  std::size_t next_ = 0;
  int standardCloses_ = 0;
};

}  // namespace fakes
