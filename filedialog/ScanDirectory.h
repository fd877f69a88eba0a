#pragma once

#include <array>
#include <cstdint>

#include "common/CountedString.h"
#include "platform/DosServices.h"

namespace filedialog {

inline constexpr int FileListSize = 151;
inline constexpr int SubdirListSize = 26;
// A subdirectory name is appended to the dialog's path, so it may be as long.
inline constexpr std::size_t PathCapacity = 55;

using FileName = common::CountedString<19>;
using SubdirName = common::CountedString<PathCapacity>;
using FileList = std::array<FileName, FileListSize>;

// The current directory as the dialog shows it: plain files sorted by name,
// subdirectories in the order the directory search returns them. Entries
// beyond lastFile and lastSubdir are left over from an earlier scan.
struct DirectoryListing {
  FileList files;
  std::int16_t lastFile = -1;
  std::array<SubdirName, SubdirListSize> subdirs;
  std::int16_t lastSubdir = -1;
};

// Reads the current directory of the current drive. A search call that
// fails ends its pass with what was found so far, so a drive that cannot be
// read gives empty lists.
void ScanDirectory(platform::DosServices& dos, DirectoryListing& listing);

// Sorts entries 0 to last ascending by unsigned bytes, a name before every
// longer name that begins with it; equal names keep their order.
void SortFileNames(FileList& files, int last);

}  // namespace filedialog
