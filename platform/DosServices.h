#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/CountedString.h"
#include "common/DosErrors.h"

namespace platform {

// The DOS error numbers are every part's that reports them.
using namespace common::dos;

// Directory entry attribute bits.
inline constexpr std::uint8_t AttributeReadOnly = 0x01;
inline constexpr std::uint8_t AttributeHidden = 0x02;
inline constexpr std::uint8_t AttributeSystem = 0x04;
inline constexpr std::uint8_t AttributeVolume = 0x08;
inline constexpr std::uint8_t AttributeDirectory = 0x10;
inline constexpr std::uint8_t AttributeArchive = 0x20;

// Device information word: bit 5 is raw mode.
inline constexpr std::uint16_t DeviceInfoRaw = 0x0020;

using DosHandle = std::uint16_t;
inline constexpr DosHandle StandardInput = 0;
inline constexpr DosHandle StandardOutput = 1;

template <class T>
struct DosResult {
  std::uint8_t error = DosOk;
  T value{};
};

// One entry of a directory search, as the disk transfer area shows it.
struct FindRecord {
  std::uint8_t attribute = 0;
  std::uint32_t size = 0;
  common::CountedString<12> name;  // 8.3, upper case
};

using DosPath = common::CountedString<255>;

// The DOS file and directory services. Names are DOS names in CP437: an
// optional drive letter, backslashes, relative to the current drive and its
// current directory. Every failure is a result, never a prompt.
class DosServices {
 public:
  virtual ~DosServices() = default;

  // Files.
  virtual DosResult<DosHandle> Open(std::string_view name) = 0;    // read and write
  virtual DosResult<DosHandle> Create(std::string_view name) = 0;  // normal attributes, emptied
  virtual std::uint8_t Seek(DosHandle handle, std::uint32_t position) = 0;  // from the start
  virtual DosResult<std::uint16_t> Read(DosHandle handle, std::span<std::uint8_t> buffer) = 0;
  virtual DosResult<std::uint16_t> Write(DosHandle handle, std::span<const std::uint8_t> bytes) = 0;
  virtual std::uint8_t Close(DosHandle handle) = 0;
  virtual std::uint8_t Delete(std::string_view name) = 0;
  // Closes the handle as Close does and, only when that succeeded, deletes
  // the file it was opened on: the one the open found or made, known by what
  // the open recorded of it, never whatever its name means by now. 2 when the
  // name no longer leads to that file (the host renamed, replaced or deleted
  // it); a device has no file to delete (5).
  virtual std::uint8_t CloseAndDelete(DosHandle handle) = 0;
  // The full name ("C:\DIR\FILE.TXT") that a name stands for right now.
  virtual std::uint8_t TrueName(std::string_view name, DosPath& out) = 0;
  virtual DosResult<std::uint16_t> GetDeviceInfo(DosHandle handle) = 0;
  virtual std::uint8_t SetDeviceInfo(DosHandle handle, std::uint16_t info) = 0;

  // Directories. One search at a time, as with a single disk transfer area.
  virtual std::uint8_t FindFirst(std::string_view pattern, std::uint8_t attributes, FindRecord& entry) = 0;
  virtual std::uint8_t FindNext(FindRecord& entry) = 0;
  // Free bytes on a drive (0 the current one, 1 A, ...), at most 2^31 - 1;
  // -1 for a drive that does not exist or cannot be read.
  virtual std::int32_t FreeSpace(std::uint8_t drive) = 0;
  virtual void SelectDisk(std::uint8_t drive) = 0;  // 0 = A; a missing drive changes nothing
  virtual std::uint8_t CurrentDisk() = 0;           // 0 = A
  // The current directory of a drive (0 the current one, 1 A, ...), without
  // drive and leading backslash; empty at the root.
  virtual std::uint8_t CurrentDirectory(std::uint8_t drive, DosPath& out) = 0;
  virtual std::uint8_t ChangeDirectory(std::string_view path) = 0;
};

}  // namespace platform
