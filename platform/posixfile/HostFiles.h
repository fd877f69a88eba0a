#pragma once

#include <string_view>

namespace platform::posixfile {

inline constexpr int StandardInputFd = 0;
inline constexpr int StandardOutputFd = 1;
inline constexpr int StandardErrorFd = 2;

// A file the converter opened, or one of the standard streams that an
// empty name stands for. fd is -1 when the open failed.
struct HostFile {
  int fd = -1;
  bool standard = false;
  explicit operator bool() const { return fd >= 0; }
};

// Opens for reading only; a directory counts as a file that is not there.
HostFile OpenInput(std::string_view name);

// Creates or empties the output, but refuses the input itself by any name
// (hard link, symbolic link, another spelling) before a byte of it changes.
HostFile CreateOutput(std::string_view name, int inputFd);

void CloseFile(HostFile& file);
// Closing can be where a delayed write error shows up.
bool CloseOutput(HostFile& file);

bool IsTerminal(int fd);

// Both descriptors reach the same object (file, pipe or terminal).
bool SameObject(int a, int b);

}  // namespace platform::posixfile
