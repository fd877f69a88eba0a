/*
 * Walks directories by open descriptor and keeps the walk beneath its root. stack_ holds one
 * directory per level, the root at the bottom and the current one on top, and Enter pushes or
 * pops. Links are read and counted by FollowLink and split by SplitLinkTarget, and their parts are
 * then entered under the same rules. A link that fails midway leaves the walk where its last
 * successful part took it.
 */
#include "platform/linux/ConfinedPath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace platform::linux_host {
namespace {

// As many links as the kernel follows in one path.
constexpr int MaxLinks = 40;

std::vector<std::string> SplitLinkTarget(const std::string& target) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = target.find('/', start);
    // There is at least one part even for an empty target, which ResolveLeaf relies on when it
    // calls back(). "a/" gives "a" and an empty part, which Enter treats as no step.
    parts.push_back(target.substr(start, slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

}  // namespace

int ListDirectory(int directory, std::vector<std::string>& names) {
  names.clear();
  // closedir will close the descriptor it works on, so the caller's is duplicated. Both share one
  // read position, hence the rewind, without which a second listing would begin where the first
  // ended.
  int copy = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return errno;
  DIR* stream = ::fdopendir(copy);
  if (stream == nullptr) {
    int error = errno;
    ::close(copy);
    return error;
  }
  ::rewinddir(stream);
  int error = 0;
  while (true) {
    // readdir returns null at the end and on an error alike; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(stream);
  return error;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.Release();
  }
  return *this;
}

UniqueFd::~UniqueFd() { Close(); }

int UniqueFd::Release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  // Release sets fd_ to -1 before close runs, so a later Close or the destructor cannot close a
  // number the system has since given out again.
  int result = ::close(Release());
  // Linux frees the descriptor even when close is interrupted.
  return result == 0 || errno == EINTR ? 0 : errno;
}

ConfinedWalk::ConfinedWalk(UniqueFd root) { stack_.push_back(std::move(root)); }

int ConfinedWalk::Enter(const std::string& name) {
  if (name.empty() || name == ".") return 0;
  if (name == "..") {
    // Popping the root would also empty stack_, whose top Directory needs.
    if (AtRoot()) return EXDEV;
    stack_.pop_back();
    return 0;
  }
  int fd = ::openat(Directory(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    stack_.emplace_back(fd);
    return 0;
  }
  int error = errno;
  std::string target;
  // When the name cannot be read as a link, openat's own error is the one reported, such as
  // ENOTDIR for a file.
  if (error == ENOENT || error == EACCES || FollowLink(name, target) != 0) return error;
  if (!target.empty() && target.front() == '/') return EXDEV;
  return EnterAll(SplitLinkTarget(target));
}

int ConfinedWalk::EnterAll(const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (int error = Enter(part); error != 0) return error;
  }
  return 0;
}

// Reads the link `name`; fails (EINVAL) when it is no link.
int ConfinedWalk::FollowLink(const std::string& name, std::string& target) {
  // The count runs on through the whole walk, which ends the recursion when links point at each
  // other.
  if (++links_ > MaxLinks) return ELOOP;
  std::array<char, 4096> buffer;
  ssize_t length = ::readlinkat(Directory(), name.c_str(), buffer.data(), buffer.size());
  if (length < 0) return errno;
  // readlinkat cuts a long target silently, so a completely filled buffer is taken as cut.
  if (static_cast<std::size_t>(length) == buffer.size()) return ENAMETOOLONG;
  target.assign(buffer.data(), static_cast<std::size_t>(length));
  return 0;
}

int ConfinedWalk::ResolveLeaf(const std::string& name, std::string& leaf) {
  if (name.empty() || name == "." || name == "..") {
    leaf = ".";
    return Enter(name);
  }
  struct stat status {};
  // A name that cannot be examined becomes the leaf as it stands, which lets a file yet to be
  // created resolve.
  if (::fstatat(Directory(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode)) {
    leaf = name;
    return 0;
  }
  std::string target;
  if (int error = FollowLink(name, target); error != 0) return error;
  if (!target.empty() && target.front() == '/') return EXDEV;
  std::vector<std::string> parts = SplitLinkTarget(target);
  std::string last = parts.back();
  parts.pop_back();
  if (int error = EnterAll(parts); error != 0) return error;
  // The last part may be a link itself. A target "../b/c" pops one level, enters b and resolves c
  // from there.
  return ResolveLeaf(last, leaf);
}

int ConfinedWalk::Clone(ConfinedWalk& out) const {
  out.stack_.clear();
  for (const UniqueFd& fd : stack_) {
    int copy = ::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return errno;
    out.stack_.emplace_back(copy);
  }
  // The clone inherits the count, so it gets no fresh allowance of links.
  out.links_ = links_;
  return 0;
}

}  // namespace platform::linux_host
