#pragma once

#include <string_view>

namespace platform::posixfile {

inline constexpr int StandardInputFd = 0;
inline constexpr int StandardOutputFd = 1;
inline constexpr int StandardErrorFd = 2;

// error of a refused output that is the input itself.
inline constexpr int IsTheInput = -1;

// A file the converter opened, or one of the standard streams. fd is -1
// when the open failed, and error then holds errno (or IsTheInput).
struct HostFile {
  int fd = -1;
  bool standard = false;
  int error = 0;
  explicit operator bool() const { return fd >= 0; }
};

// Opens for reading only; a directory counts as a file that is not there.
HostFile OpenInput(std::string_view name);
HostFile StandardInput();

// Creates or empties the output, but refuses the input itself by any name
// (hard link, symbolic link, another spelling) before a byte of it changes.
HostFile CreateOutput(std::string_view name, int inputFd);
// Standard output, unless it is the input file itself.
HostFile StandardOutput(int inputFd);

void CloseFile(HostFile& file);
// Closing can be where a delayed write error shows up.
bool CloseOutput(HostFile& file);

bool IsTerminal(int fd);

// Both descriptors reach the same object (file, pipe or terminal).
bool SameObject(int a, int b);

}  // namespace platform::posixfile
