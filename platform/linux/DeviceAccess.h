#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform::linux_host {

// A device node's owner, group and mode, with the names as the user database has them.
struct NodeOwnership {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;  // type and permission bits, as stat gives them
  std::string owner;
  std::string group;

  // None when path cannot be looked at (it is missing, or a directory on the way is closed).
  static std::optional<NodeOwnership> Of(const std::string& path);
};

// Who asks: the groups this process has, and those the user database lists
// for the user, which count only after logging in again.
struct Identity {
  uid_t uid = 0;
  std::vector<gid_t> groups;
  std::vector<gid_t> listedGroups;

  static Identity OfProcess();
  bool Has(gid_t gid) const;
  bool Listed(gid_t gid) const;
};

// The mode as ls shows it ("crw-rw----").
std::string ModeText(mode_t mode);
// What the permission bits grant (root: everything).
bool MayReadWrite(const NodeOwnership& node, const Identity& who);
// Why who may not open the node named name (its kernel name kernelName, as
// udev matches it), with the remedy that fits: one German UTF-8 line that
// names owner, group and mode.
std::string AccessAdvice(const std::string& name, const std::string& kernelName, const NodeOwnership& node,
                         const Identity& who);

}  // namespace platform::linux_host
