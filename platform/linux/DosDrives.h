#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DosServices.h"
#include "platform/linux/ConfinedPath.h"

namespace platform::dos {
class DirectoryNames;
}

namespace platform::linux_host {

// Drives A-E as host directories, each with its own current directory, and
// the resolution of DOS names beneath them. Current directories are kept as
// host names, so they keep naming the same directory when aliases shift.
class DosDrives {
 public:
  static constexpr int DriveCount = 5;
  using Roots = std::array<std::optional<std::string>, DriveCount>;

  // The current drive at start is the drive whose root holds startDirectory
  // (the deepest, when roots nest), its current directory the rest of it.
  DosDrives(const Roots& roots, const std::string& startDirectory);

  bool Mapped(int drive) const;
  std::uint8_t Current() const { return static_cast<std::uint8_t>(current_); }
  void Select(std::uint8_t drive);

  // Where a name leads: the walk stands in the directory that holds `leaf`.
  struct Location {
    int drive = 0;
    ConfinedWalk walk{UniqueFd()};
    std::vector<std::string> directory;    // host names from the root to the walk
    std::vector<std::string> shortNames;   // their 8.3 names, when asked for
    std::vector<std::string> canonical;    // their canonical names, when asked for
    std::string leaf;         // the last part; empty when the name is a directory itself
    bool leafIsHost = false;  // leaf is a host name (from a current directory), not a DOS part
  };
  enum class Last { File, Pattern, Directory };
  // `last` says what the name's last part is: a file (leaf), a search pattern
  // (leaf, kept as sent, wildcards allowed), or part of the directory.
  std::uint8_t Locate(std::string_view name, Last last, bool withNames, Location& out);

  // The host name, relative to the location's walk, of the leaf: an existing
  // entry found case-insensitively (through links that stay beneath the
  // root), or the name as sent, in UTF-8, when there is none.
  struct Target {
    std::string name;
    bool exists = false;
    std::string entry;  // the leaf's name in the location's directory, before any link is followed
  };
  std::uint8_t ResolveLeaf(Location& at, Target& out);
  // The same without following a link: the entry in the location's directory.
  std::uint8_t FindLeaf(const Location& at, Target& out);

  std::uint8_t TrueName(std::string_view name, DosPath& out);
  std::uint8_t CurrentDirectory(std::uint8_t drive, DosPath& out);
  std::uint8_t ChangeDirectory(std::string_view path);
  std::int32_t FreeSpace(std::uint8_t drive);
  // 152 (not ready) when the root is missing, as for a drive without a disk.
  std::uint8_t OpenRoot(int drive, UniqueFd& out) const;

 private:
  struct Part {
    std::string text;
    bool host = false;
  };
  struct Drive {
    std::optional<std::string> root;
    std::vector<std::string> current;
  };

  std::uint8_t Walk(int drive, const std::vector<Part>& parts, bool withNames, Location& out);
  void FindStartDrive(const std::string& startDirectory);

  std::array<Drive, DriveCount> drives_;
  int current_ = 2;
};

// Reads a directory's entries with their DOS names.
std::uint8_t ReadDirectoryNames(int directory, std::optional<dos::DirectoryNames>& out);

}  // namespace platform::linux_host
