/*
 * Turns DOS names into places beneath the host directories that stand for the drives. Locate
 * parses a name, puts the drive's current directory in front of it when it is relative, and hands
 * the part list to Walk, which opens the root and enters one directory after another. FindLeaf or
 * ResolveLeaf then settles the last part inside the directory that was reached. Calls share the
 * current drive and each drive's current directory, an empty list meaning the root. Failures come
 * back as DOS error numbers, except from FreeSpace, which gives -1.
 */
#include "platform/linux/DosDrives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "common/Cp437.h"
#include "platform/dos/DosNames.h"
#include "platform/dos/ShortNames.h"
#include "platform/linux/ErrnoMapping.h"

namespace platform::linux_host {
namespace {

namespace fs = std::filesystem;

std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out.push_back('\\');
    out += part;
  }
  return out;
}

// On a text that is too long, out keeps its old value.
bool Fits(const std::string& text, DosPath& out) {
  if (text.size() > DosPath::Capacity) return false;
  out.Assign(text);
  return true;
}

}  // namespace

std::uint8_t ReadDirectoryNames(int directory, std::optional<dos::DirectoryNames>& out) {
  std::vector<std::string> names;
  if (int error = ListDirectory(directory, names); error != 0) return DosErrorFromErrno(error, IoStep::Read);
  out.emplace(std::move(names));
  return DosOk;
}

DosDrives::DosDrives(const Roots& roots, const std::string& startDirectory) {
  for (int i = 0; i < DriveCount; ++i) {
    // An empty root counts as unset, so the drive stays unmapped.
    if (!roots[i] || roots[i]->empty()) continue;
    std::error_code error;
    // Made absolute so that a later change of the process's working directory does not move the
    // drive.
    fs::path absolute = fs::absolute(*roots[i], error);
    drives_[i].root = error ? *roots[i] : absolute.string();
  }
  FindStartDrive(startDirectory);
}

void DosDrives::FindStartDrive(const std::string& startDirectory) {
  std::error_code error;
  // Start and roots are both brought to canonical form because lexically_relative compares text
  // only and would miss a link.
  fs::path start = fs::weakly_canonical(startDirectory, error);
  int best = -1;
  std::size_t bestDepth = 0;
  fs::path bestRelative;
  for (int i = 0; i < DriveCount; ++i) {
    if (!drives_[i].root) continue;
    fs::path root = fs::weakly_canonical(*drives_[i].root, error);
    if (error) continue;
    fs::path relative = start.lexically_relative(root);
    // Start /home/u/work gives "work" under root /home/u, but "../home/u/work" under /srv, which
    // therefore does not hold it.
    if (relative.empty() || *relative.begin() == "..") continue;
    std::size_t depth = static_cast<std::size_t>(std::distance(root.begin(), root.end()));
    // Two roots of equal depth that both hold start are the same directory; the first drive wins
    // unless C is among them.
    if (best < 0 || depth > bestDepth || (depth == bestDepth && i == 2)) {
      best = i;
      bestDepth = depth;
      bestRelative = relative;
    }
  }
  // No root holds the start directory: C is preferred, then A, B, D, E, each at its root.
  if (best < 0) {
    for (int i : {2, 0, 1, 3, 4}) {
      if (drives_[i].root) {
        current_ = i;
        return;
      }
    }
    return;
  }
  current_ = best;
  for (const fs::path& part : bestRelative) {
    // The relative path is "." when start is the root itself, and the list must then stay empty.
    if (part != ".") drives_[best].current.push_back(part.string());
  }
}

// The range test comes first, so callers may pass any number, such as a DOS drive number less one.
bool DosDrives::Mapped(int drive) const { return drive >= 0 && drive < DriveCount && drives_[drive].root.has_value(); }

void DosDrives::Select(std::uint8_t drive) {
  if (Mapped(drive)) current_ = drive;
}

std::uint8_t DosDrives::OpenRoot(int drive, UniqueFd& out) const {
  if (!Mapped(drive)) return DosPathNotFound;
  int fd = ::open(drives_[drive].root->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    // A missing root is a drive without a disk; other failures are mapped as for a directory on
    // the way.
    if (error == ENOENT || error == ENOTDIR) return NotReady;
    return DosErrorFromErrno(error, IoStep::Lookup);
  }
  out = UniqueFd(fd);
  return DosOk;
}

std::uint8_t DosDrives::Locate(std::string_view name, Last last, bool withNames, Location& out) {
  dos::ParsedDosName parsed;
  if (std::uint8_t error = dos::ParseDosName(name, last == Last::Pattern, parsed); error != DosOk) return error;
  int drive = parsed.drive < 0 ? current_ : parsed.drive;
  if (!Mapped(drive)) return DosPathNotFound;
  std::vector<Part> parts;
  // Host names from the current directory are marked as such, so Walk does not look them up as DOS
  // names.
  if (!parsed.absolute) {
    for (const std::string& host : drives_[drive].current) parts.push_back({host, true});
  }
  // The pattern is taken off before the dots are resolved, so it reaches the caller as sent. A
  // name without parts has none and fails.
  if (last == Last::Pattern) {
    if (parsed.parts.empty()) return DosPathNotFound;
    out.leaf = parsed.parts.back();
    parsed.parts.pop_back();
  }
  // DOS takes "." and ".." by the text of the name; ".." at a root stays there.
  for (const std::string& part : parsed.parts) {
    // With current directory {a, b}, the name ..\X becomes {a, X}.
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (part != ".") {
      parts.push_back({part, false});
    }
  }
  // The last part left may come from the current directory: "." in {a, b} gives leaf "b" as a host
  // name. When nothing is left, the leaf stays empty and means the root.
  if (last == Last::File && !parts.empty()) {
    out.leaf = parts.back().text;
    out.leafIsHost = parts.back().host;
    parts.pop_back();
  }
  return Walk(drive, parts, withNames, out);
}

std::uint8_t DosDrives::Walk(int drive, const std::vector<Part>& parts, bool withNames, Location& out) {
  out.drive = drive;
  UniqueFd root;
  if (std::uint8_t error = OpenRoot(drive, root); error != DosOk) return error;
  out.walk = ConfinedWalk(std::move(root));
  for (const Part& part : parts) {
    std::string host = part.text;
    // A host name can be entered as it is; the directory is read only to translate a DOS name or
    // when the caller wants names. Without withNames, shortNames and canonical therefore lack the
    // host parts.
    if (withNames || !part.host) {
      std::optional<dos::DirectoryNames> names;
      if (std::uint8_t error = ReadDirectoryNames(out.walk.Directory(), names); error != DosOk) return error;
      const dos::NamedEntry* entry = part.host ? names->FindHost(part.text) : names->Find(part.text);
      if (entry == nullptr) return DosPathNotFound;
      host = entry->host;
      out.shortNames.push_back(entry->shortName);
      out.canonical.push_back(dos::DirectoryNames::CanonicalName(*entry));
    }
    if (int error = out.walk.Enter(host); error != 0) return DosErrorFromErrno(error, IoStep::Lookup);
    // Added only after Enter succeeded, so after a failure the list holds just the parts that were
    // reached. CurrentDirectory relies on this.
    out.directory.push_back(host);
  }
  return DosOk;
}

std::uint8_t DosDrives::FindLeaf(const Location& at, Target& out) {
  // An empty leaf means the walk's own directory, hence ".".
  if (at.leaf.empty() || at.leafIsHost) {
    out.name = at.leaf.empty() ? std::string(".") : at.leaf;
  } else {
    std::optional<dos::DirectoryNames> names;
    if (std::uint8_t error = ReadDirectoryNames(at.walk.Directory(), names); error != DosOk) return error;
    const dos::NamedEntry* entry = names->Find(at.leaf);
    out.name = entry != nullptr ? entry->host : common::Cp437ToUtf8(at.leaf);
  }
  struct stat status {};
  // The link itself is tested, so one that leads nowhere still exists as an entry.
  out.exists = ::fstatat(at.walk.Directory(), out.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  return DosOk;
}

std::uint8_t DosDrives::ResolveLeaf(Location& at, Target& out) {
  Target entry;
  if (std::uint8_t error = FindLeaf(at, entry); error != DosOk) return error;
  out.entry = entry.name;
  if (!entry.exists) {
    out.name = entry.name;
    out.exists = false;
    return DosOk;
  }
  if (int error = at.walk.ResolveLeaf(entry.name, out.name); error != 0) return DosErrorFromErrno(error, IoStep::File);
  struct stat status {};
  // The first test was about the entry, which may be a link; the name it resolved to needs its
  // own, relative to where the walk stands now.
  out.exists = ::fstatat(at.walk.Directory(), out.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  return DosOk;
}

std::uint8_t DosDrives::TrueName(std::string_view name, DosPath& out) {
  Location at;
  if (std::uint8_t error = Locate(name, Last::File, true, at); error != DosOk) return error;
  std::vector<std::string> parts = at.canonical;
  if (!at.leaf.empty()) {
    std::string leaf = at.leaf;
    // A device name needs no directory entry, so the directory is not read for it.
    if (dos::DeviceNamed(leaf) != dos::DosDevice::None) {
      leaf = dos::DosUpper(leaf);
    } else {
      std::optional<dos::DirectoryNames> names;
      if (std::uint8_t error = ReadDirectoryNames(at.walk.Directory(), names); error != DosOk) return error;
      const dos::NamedEntry* entry = at.leafIsHost ? names->FindHost(at.leaf) : names->Find(at.leaf);
      if (entry != nullptr) leaf = dos::DirectoryNames::CanonicalName(*entry);
    }
    parts.push_back(leaf);
  }
  // Drive 2 with {DIR, FILE} gives C:\DIR\FILE; with no parts it gives C:\.
  std::string text = std::string(1, static_cast<char>('A' + at.drive)) + ":\\" + Join(parts);
  return Fits(text, out) ? DosOk : DosPathNotFound;
}

// A current directory that has gone from the host (deleted, renamed) falls
// back to its deepest ancestor that is still there, as DOS goes back to the
// root when a disk is changed; otherwise nothing could be listed or left.
std::uint8_t DosDrives::CurrentDirectory(std::uint8_t drive, DosPath& out) {
  // DOS counts 0 as the current drive and 1 as A, so 3 becomes index 2.
  int index = drive == 0 ? current_ : drive - 1;
  if (!Mapped(index)) return DosInvalidDrive;
  std::vector<Part> parts;
  for (const std::string& host : drives_[index].current) parts.push_back({host, true});
  Location at;
  std::uint8_t error = Walk(index, parts, true, at);
  // With {a, b, c} and b gone, Walk reached only {a}; that is stored as the current directory and
  // tried again.
  if (error == DosPathNotFound) {
    drives_[index].current = at.directory;
    return CurrentDirectory(drive, out);
  }
  if (error != DosOk) return error;
  return Fits(Join(at.shortNames), out) ? DosOk : DosPathNotFound;
}

// A change of directory that names a drive also makes it the current drive.
std::uint8_t DosDrives::ChangeDirectory(std::string_view path) {
  Location at;
  if (std::uint8_t error = Locate(path, Last::Directory, false, at); error != DosOk) return error;
  // Stored only after the whole walk succeeded, so a failed change leaves the drive where it was.
  drives_[at.drive].current = at.directory;
  dos::ParsedDosName parsed;
  dos::ParseDosName(path, false, parsed);
  if (parsed.drive >= 0) current_ = parsed.drive;
  return DosOk;
}

std::int32_t DosDrives::FreeSpace(std::uint8_t drive) {
  int index = drive == 0 ? current_ : drive - 1;
  UniqueFd root;
  if (OpenRoot(index, root) != DosOk) return -1;
  struct statvfs status {};
  if (::fstatvfs(root.Get(), &status) != 0) return -1;
  // Widened before multiplying, as the product can exceed 32 bits.
  unsigned long long bytes = static_cast<unsigned long long>(status.f_bavail) * status.f_frsize;
  // The result is capped: 10 GB free is reported as 2147483647 bytes.
  return bytes > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(bytes);
}

}  // namespace platform::linux_host
