#pragma once

#include <string>
#include <vector>

namespace platform::linux_host {

// A file descriptor that closes itself.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release();
  // close(2)'s errno, or 0.
  int Close();

 private:
  int fd_ = -1;
};

// The names in a directory, in the host's order, without "." and "..".
// 0 or an errno value.
int ListDirectory(int directory, std::vector<std::string>& names);

// A walk through the directories beneath one root that cannot leave it.
// Every step opens one entry relative to a directory already held open,
// never following a symbolic link in the kernel (O_NOFOLLOW); links are read
// and followed here, component by component, and only while they stay
// beneath the root: an absolute target or a ".." past the root fails with
// EXDEV. ".." in a link pops the walk's own stack of directories, so a
// directory renamed meanwhile cannot lead the walk upward out of the root.
class ConfinedWalk {
 public:
  explicit ConfinedWalk(UniqueFd root);

  int Directory() const { return stack_.back().Get(); }
  bool AtRoot() const { return stack_.size() == 1; }

  // Steps into the subdirectory `name` of where the walk stands.
  // 0 or an errno value (ENOTDIR for a file, EXDEV for a link out).
  int Enter(const std::string& name);
  // Follows `name` while it is a link; afterwards the walk stands in the
  // directory holding the target, whose name is `leaf` ("." when the target
  // is that directory itself). The leaf need not exist.
  int ResolveLeaf(const std::string& name, std::string& leaf);
  // Another walk standing at the same place.
  int Clone(ConfinedWalk& out) const;

 private:
  ConfinedWalk() = default;
  int FollowLink(const std::string& name, std::string& target);
  int EnterAll(const std::vector<std::string>& parts);

  std::vector<UniqueFd> stack_;
  int links_ = 0;
};

}  // namespace platform::linux_host
