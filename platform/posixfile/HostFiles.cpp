/*
 * Opens, creates and closes the input and output files, and returns failures as an error number in
 * a HostFile. The input has to be opened first, because CreateOutput and StandardOutput compare
 * its descriptor with the output's by device and inode. Standard streams are marked as such, so
 * that closing their HostFile leaves the descriptor open.
 */
#include "platform/posixfile/HostFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace platform::posixfile {
namespace {

constexpr std::size_t NameCapacity = 255;

// open() wants a terminated name; names come from a 255-byte answer.
struct CName {
  // A longer name is cut to 255 bytes; the extra byte of the array holds the terminator.
  explicit CName(std::string_view name) {
    const std::size_t n = std::min(name.size(), NameCapacity);
    std::memcpy(bytes.data(), name.data(), n);
    bytes[n] = '\0';
  }
  std::array<char, NameCapacity + 1> bytes{};
};

// Just regular files count, since one terminal may well be both input and output. A descriptor
// that fstat refuses, such as -1, matches nothing.
bool SameRegularFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return S_ISREG(sa.st_mode) && S_ISREG(sb.st_mode) && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool IsDirectory(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegular(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

HostFile OpenInput(std::string_view name) {
  const CName path(name);
  int fd;
  do fd = ::open(path.bytes.data(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return {-1, false, errno};
  // Opening a directory for reading succeeds; without this check the error would come only at the
  // first read.
  if (IsDirectory(fd)) {
    ::close(fd);
    return {-1, false, EISDIR};
  }
  return {fd, false, 0};
}

HostFile StandardInput() { return {StandardInputFd, true, 0}; }

HostFile CreateOutput(std::string_view name, int inputFd) {
  const CName path(name);
  // Not O_TRUNC: the file must be known not to be the input before it is emptied.
  int fd;
  do fd = ::open(path.bytes.data(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return {-1, false, errno};
  if (SameRegularFile(fd, inputFd)) {
    ::close(fd);
    return {-1, false, IsTheInput};
  }
  // A terminal or a pipe is a valid output but cannot be truncated.
  if (IsRegular(fd) && ::ftruncate(fd, 0) != 0) {
    // Saved first, because close() may change errno.
    const int error = errno;
    ::close(fd);
    return {-1, false, error};
  }
  return {fd, false, 0};
}

HostFile StandardOutput(int inputFd) {
  if (SameRegularFile(StandardOutputFd, inputFd)) return {-1, false, IsTheInput};
  return {StandardOutputFd, true, 0};
}

void CloseFile(HostFile& file) {
  if (file && !file.standard) ::close(file.fd);
  // The reset makes a second close of the same HostFile do nothing.
  file = {};
}

bool CloseOutput(HostFile& file) {
  bool ok = true;
  // Linux has released the descriptor even when close() reports EINTR, so that is no failure and
  // must not be repeated.
  if (file && !file.standard) ok = ::close(file.fd) == 0 || errno == EINTR;
  file = {};
  return ok;
}

bool IsTerminal(int fd) { return ::isatty(fd) == 1; }

bool SameObject(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace platform::posixfile
