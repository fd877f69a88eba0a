/*
 * Fills a listing in two passes over the current directory, first the files and then the
 * subdirectories, and sorts only the files. Each pass runs its own DOS search through one local
 * record, whose name is copied before the next call refills it. A pass ends by storing the index
 * of its last entry, -1 when it found none.
 */
#include "filedialog/ScanDirectory.h"

#include <utility>

namespace filedialog {
namespace {

constexpr std::string_view AllEntries = "*.*";
// The whole attribute byte must be exactly this: a directory that is also
// read-only or archived is not offered; the remote side has always seen it so.
constexpr std::uint8_t PlainDirectory = platform::AttributeDirectory;

void ScanFiles(platform::DosServices& dos, DirectoryListing& listing) {
  platform::FindRecord entry;
  std::uint8_t result = dos.FindFirst(AllEntries, 0, entry);
  int last = -1;
  // At most 151 names are taken, in search order; sorting comes later and has no say in which are
  // dropped.
  while (result == platform::DosOk && last < FileListSize - 1) {
    ++last;
    listing.files[last].Assign(entry.name.View());
    result = dos.FindNext(entry);
  }
  listing.lastFile = static_cast<std::int16_t>(last);
}

std::uint8_t NextDirectory(platform::DosServices& dos, platform::FindRecord& entry) {
  std::uint8_t result = dos.FindNext(entry);
  while (result == platform::DosOk && entry.attribute != PlainDirectory) result = dos.FindNext(entry);
  return result;
}

void ScanSubdirs(platform::DosServices& dos, DirectoryListing& listing) {
  platform::FindRecord entry;
  std::uint8_t result = dos.FindFirst(AllEntries, platform::AttributeDirectory, entry);
  // For this attribute DOS returns ordinary files as well as directories, so the first hit needs
  // the filter too.
  if (result == platform::DosOk && entry.attribute != PlainDirectory) result = NextDirectory(dos, entry);
  int last = -1;
  while (result == platform::DosOk && last < SubdirListSize - 1) {
    // The "." entry is left out, but ".." stays so that the user can move up.
    if (entry.name.View() != ".") {
      ++last;
      listing.subdirs[last].Assign(entry.name.View());
    }
    result = NextDirectory(dos, entry);
  }
  listing.lastSubdir = static_cast<std::int16_t>(last);
}

bool Less(const FileName& a, const FileName& b) {
  std::size_t common = a.Length() < b.Length() ? a.Length() : b.Length();
  for (std::size_t i = 0; i < common; ++i) {
    if (a[i] != b[i]) return a[i] < b[i];
  }
  // When all common bytes are equal the length decides: "AB" comes before "ABC".
  return a.Length() < b.Length();
}

}  // namespace

void ScanDirectory(platform::DosServices& dos, DirectoryListing& listing) {
  ScanFiles(dos, listing);
  ScanSubdirs(dos, listing);
  SortFileNames(listing.files, listing.lastFile);
}

void SortFileNames(FileList& files, int last) {
  for (int i = 0; i < last; ++i) {
    int smallest = i;
    for (int j = i + 1; j <= last; ++j) {
      if (Less(files[j], files[smallest])) smallest = j;
    }
    if (smallest != i) std::swap(files[i], files[smallest]);
  }
}

}  // namespace filedialog
