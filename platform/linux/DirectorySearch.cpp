// The directory search of LinuxDos: find first and find next.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/ShortNames.h"
#include "platform/linux/LinuxDos.h"

namespace platform::linux_host {
namespace {

constexpr std::uint8_t SpecialBits = AttributeHidden | AttributeSystem | AttributeDirectory;

bool IsLink(int directory, const std::string& name) {
  struct stat status {};
  return ::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

bool Permitted(int directory, const std::string& name, int what) {
  return ::faccessat(directory, name.c_str(), what, AT_EACCESS) == 0 || errno == EROFS;
}

// DOS's attribute for a host entry: directories exactly 16, hidden too when
// their name starts with a dot or they cannot be entered; plain files get
// the archive bit, read-only without write permission. Other kinds (FIFOs,
// devices, sockets) are not shown: they cannot be opened as files.
bool AttributeOf(int directory, const std::string& name, bool dotName, std::uint8_t& attribute,
                 std::uint32_t& size) {
  struct stat status {};
  if (::fstatat(directory, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  std::uint8_t hidden = dotName ? AttributeHidden : 0;
  size = 0;
  if (S_ISDIR(status.st_mode)) {
    bool enterable = Permitted(directory, name, R_OK | X_OK);
    attribute = static_cast<std::uint8_t>(AttributeDirectory | hidden | (enterable ? 0 : AttributeHidden));
    return true;
  }
  if (!S_ISREG(status.st_mode)) return false;
  bool readOnly = (status.st_mode & 0222) == 0 || !Permitted(directory, name, W_OK);
  attribute = static_cast<std::uint8_t>(AttributeArchive | hidden | (readOnly ? AttributeReadOnly : 0));
  size = static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(status.st_size), 0xFFFFFFFFu));
  return true;
}

}  // namespace

std::uint8_t LinuxDos::FindFirst(std::string_view pattern, std::uint8_t attributes, FindRecord& entry) {
  found_.clear();
  nextFound_ = 0;
  DosDrives::Location at;
  if (std::uint8_t error = drives_.Locate(pattern, DosDrives::Last::Pattern, false, at); error != DosOk) return error;
  if (std::uint8_t error = CollectMatches(at, attributes); error != DosOk) return error;
  return FindNext(entry);
}

std::uint8_t LinuxDos::FindNext(FindRecord& entry) {
  if (nextFound_ >= found_.size()) return DosNoMoreFiles;
  entry = found_[nextFound_++];
  return DosOk;
}

void LinuxDos::AddMatch(const DosDrives::Location& at, std::uint8_t searchAttributes, std::string_view name,
                        std::uint8_t attribute, std::uint32_t size) {
  if ((attribute & SpecialBits & ~searchAttributes) != 0 || !dos::MatchesPattern(at.leaf, name)) return;
  FindRecord record;
  record.attribute = attribute;
  record.size = size;
  record.name.Assign(name);
  found_.push_back(record);
}

// All matches are taken at the first call, in the host's directory order;
// a subdirectory starts with "." and "..", as on a DOS disk. Links show
// what they point to, and only when that lies within the drive.
std::uint8_t LinuxDos::CollectMatches(DosDrives::Location& at, std::uint8_t attributes) {
  if (attributes == AttributeVolume) return DosOk;  // drives here have no volume label
  std::optional<dos::DirectoryNames> names;
  if (std::uint8_t error = ReadDirectoryNames(at.walk.Directory(), names); error != DosOk) return error;
  if (!at.directory.empty()) {
    AddMatch(at, attributes, ".", AttributeDirectory, 0);
    AddMatch(at, attributes, "..", AttributeDirectory, 0);
  }
  for (const dos::NamedEntry& named : names->Entries()) {
    std::uint8_t attribute = 0;
    std::uint32_t size = 0;
    bool dotName = named.host.front() == '.';
    if (!IsLink(at.walk.Directory(), named.host)) {
      if (!AttributeOf(at.walk.Directory(), named.host, dotName, attribute, size)) continue;
    } else {
      ConfinedWalk target(UniqueFd{});
      std::string leaf;
      if (at.walk.Clone(target) != 0 || target.ResolveLeaf(named.host, leaf) != 0) continue;
      if (!AttributeOf(target.Directory(), leaf, dotName, attribute, size)) continue;
    }
    AddMatch(at, attributes, named.shortName, attribute, size);
  }
  return DosOk;
}

}  // namespace platform::linux_host
