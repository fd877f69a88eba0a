#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ConsoleStream.h"
#include "platform/DosServices.h"
#include "platform/dos/DosConsole.h"
#include "platform/dos/DosNames.h"
#include "platform/linux/ConfinedPath.h"
#include "platform/linux/DosDrives.h"
#include "platform/linux/PrinterDevice.h"

namespace platform::linux_host {

// The DOS file and directory services on host directories mapped as drives
// A-E. No name reaches outside a drive's root; DOS device names (NUL, CON,
// PRN, LPT1, with any directory or extension) are the devices, never host
// files; every failure is a DOS error number, never a prompt.
//
// Handles 0-2 are the console, 3 (AUX) and 4 (PRN) have nothing behind
// them here and refuse reads and writes with 5; opened files get the lowest
// free handle from 5 up. A new file gets the name as the remote system sent
// it (in UTF-8); a name that matches an existing file case-insensitively
// reuses that file.
class LinuxDos : public DosServices {
 public:
  static constexpr std::size_t HandleCount = 64;

  // printer may be null: no printer is configured, and PRN/LPT1 fail to open.
  LinuxDos(const DosDrives::Roots& driveRoots, const std::string& startDirectory, ConsoleStream& console,
           PrinterDevice* printer);
  ~LinuxDos() override;

  DosResult<DosHandle> Open(std::string_view name) override;
  DosResult<DosHandle> Create(std::string_view name) override;
  std::uint8_t Seek(DosHandle handle, std::uint32_t position) override;
  DosResult<std::uint16_t> Read(DosHandle handle, std::span<std::uint8_t> buffer) override;
  DosResult<std::uint16_t> Write(DosHandle handle, std::span<const std::uint8_t> bytes) override;
  std::uint8_t Close(DosHandle handle) override;
  std::uint8_t Delete(std::string_view name) override;
  std::uint8_t CloseAndDelete(DosHandle handle) override;
  std::uint8_t TrueName(std::string_view name, DosPath& out) override;
  DosResult<std::uint16_t> GetDeviceInfo(DosHandle handle) override;
  std::uint8_t SetDeviceInfo(DosHandle handle, std::uint16_t info) override;

  std::uint8_t FindFirst(std::string_view pattern, std::uint8_t attributes, FindRecord& entry) override;
  std::uint8_t FindNext(FindRecord& entry) override;
  std::int32_t FreeSpace(std::uint8_t drive) override;
  void SelectDisk(std::uint8_t drive) override;
  std::uint8_t CurrentDisk() override;
  std::uint8_t CurrentDirectory(std::uint8_t drive, DosPath& out) override;
  std::uint8_t ChangeDirectory(std::string_view path) override;

 private:
  enum class Kind { Free, File, Console, Nul, Printer, NoDevice };
  // Where an opened file was found and what it was: the entry's host names
  // from the drive's root (no length limit, unlike a DOS name) and the inode.
  struct Identity {
    int drive = 0;
    std::vector<std::string> path;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
  };
  struct Entry {
    Kind kind = Kind::Free;
    UniqueFd fd;
    int job = -1;
    bool raw = false;
    bool written = false;
    bool readOnlyMedium = false;  // opened for reading only: the file system is read-only
    std::uint8_t drive = 0;
    Identity identity;
  };
  enum class Mode { Open, Create };

  DosResult<DosHandle> OpenOrCreate(std::string_view name, Mode mode);
  std::uint8_t OpenDevice(dos::DosDevice device, Entry& entry);
  std::uint8_t OpenFile(DosDrives::Location& at, const DosDrives::Target& target, Mode mode, Entry& entry);
  std::uint8_t DeleteIdentified(const Identity& file);
  std::optional<DosHandle> FreeHandle() const;
  Entry* Find(DosHandle handle);
  DosResult<std::uint16_t> ReadFile(Entry& entry, std::span<std::uint8_t> buffer);
  DosResult<std::uint16_t> WriteFile(Entry& entry, std::span<const std::uint8_t> bytes);
  std::uint8_t CollectMatches(DosDrives::Location& at, std::uint8_t attributes);
  void AddMatch(const DosDrives::Location& at, std::uint8_t searchAttributes, std::string_view name, std::uint8_t attribute, std::uint32_t size);

  DosDrives drives_;
  dos::DosConsole console_;
  PrinterDevice* printer_;
  std::array<Entry, HandleCount> handles_;
  std::vector<FindRecord> found_;
  std::size_t nextFound_ = 0;
};

}  // namespace platform::linux_host
