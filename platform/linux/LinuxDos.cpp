/*
 * Serves DOS handle, file and directory calls with host system calls. Locate in drives_ finds the
 * directory and last part of a name; that part is then a DOS device or a host entry, which
 * OpenFile opens relative to the directory reached. The result is stored as an Entry in handles_,
 * and later reads, writes, seeks and closes look the handle up with Find and branch on its kind.
 * Host errors leave as DOS error numbers.
 */
#include "platform/linux/LinuxDos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/linux/ErrnoMapping.h"
#include "platform/posixfile/WriteAll.h"

namespace platform::linux_host {
namespace {

constexpr DosHandle FirstFileHandle = 5;

constexpr std::uint16_t DeviceBit = 0x0080;
constexpr std::uint16_t ConsoleDeviceWord = 0x80D3;  // device, stdin, stdout, special, not at end
constexpr std::uint16_t NulDeviceWord = 0x8084;
constexpr std::uint16_t FileNotWritten = 0x0040;

// O_NOFOLLOW makes a link put in place of the resolved name fail to open instead of leading
// elsewhere; O_CLOEXEC keeps these files from being inherited by programs this process starts.
constexpr int OpenFlags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// DOS's read-only attribute: no write permission bit at all. Checked on the
// mode itself, so that it holds for a privileged user too.
bool IsReadOnly(const struct stat& status) { return (status.st_mode & 0222) == 0; }

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// DOS counts have 16 bits. A size of 0x10000 becomes 0xFFFF here; a plain cast would make it 0,
// which a reader takes for end of file.
std::uint16_t Clamp(std::size_t size) { return static_cast<std::uint16_t>(std::min<std::size_t>(size, 0xFFFF)); }

}  // namespace

// The printer is borrowed, not owned, and must outlive this object, since the destructor still
// closes jobs through it. Entries from FirstFileHandle up keep their default kind, Free.
LinuxDos::LinuxDos(const DosDrives::Roots& driveRoots, const std::string& startDirectory, ConsoleStream& console,
                   PrinterDevice* printer)
    : drives_(driveRoots, startDirectory), console_(console), printer_(printer) {
  for (std::size_t handle = 0; handle < FirstFileHandle; ++handle) {
    handles_[handle].kind = handle <= 2 ? Kind::Console : Kind::NoDevice;
  }
}

// As DOS does at the program's end: open print jobs are finished.
LinuxDos::~LinuxDos() {
  for (Entry& entry : handles_) {
    if (entry.kind == Kind::Printer && printer_ != nullptr) printer_->CloseJob(entry.job);
  }
}

// Null for a number out of range or a free entry; the callers answer that with DosInvalidHandle.
// The pointer is into the fixed table, so it stays valid, but Close empties what it points to.
LinuxDos::Entry* LinuxDos::Find(DosHandle handle) {
  if (handle >= HandleCount || handles_[handle].kind == Kind::Free) return nullptr;
  return &handles_[handle];
}

std::optional<DosHandle> LinuxDos::FreeHandle() const {
  for (std::size_t i = FirstFileHandle; i < HandleCount; ++i) {
    if (handles_[i].kind == Kind::Free) return static_cast<DosHandle>(i);
  }
  return std::nullopt;
}

DosResult<DosHandle> LinuxDos::Open(std::string_view name) {
  if (name.empty()) return {DosOk, StandardInput};
  return OpenOrCreate(name, Mode::Open);
}

DosResult<DosHandle> LinuxDos::Create(std::string_view name) {
  if (name.empty()) return {DosOk, StandardOutput};
  return OpenOrCreate(name, Mode::Create);
}

// The handle is looked for first, so that a full table fails before a file is created or cut to
// nothing. The entry is built aside and moved into the table on success, so a failed open leaves
// the slot free.
DosResult<DosHandle> LinuxDos::OpenOrCreate(std::string_view name, Mode mode) {
  std::optional<DosHandle> handle = FreeHandle();
  if (!handle) return {DosTooManyOpenFiles, 0};
  DosDrives::Location at;
  if (std::uint8_t error = drives_.Locate(name, DosDrives::Last::File, false, at); error != DosOk) return {error, 0};
  Entry entry;
  std::uint8_t error = DosOk;
  dos::DosDevice device = at.leafIsHost ? dos::DosDevice::None : dos::DeviceNamed(at.leaf);
  if (device != dos::DosDevice::None) {
    error = OpenDevice(device, entry);
  } else {
    DosDrives::Target target;
    error = drives_.ResolveLeaf(at, target);
    if (error == DosOk) error = OpenFile(at, target, mode, entry);
  }
  if (error != DosOk) return {error, 0};
  handles_[*handle] = std::move(entry);
  return {DosOk, *handle};
}

std::uint8_t LinuxDos::OpenDevice(dos::DosDevice device, Entry& entry) {
  switch (device) {
    case dos::DosDevice::Nul:
      entry.kind = Kind::Nul;
      return DosOk;
    case dos::DosDevice::Console:
      entry.kind = Kind::Console;
      return DosOk;
    case dos::DosDevice::Printer: {
      if (printer_ == nullptr) return NotReady;
      // The kind is set after the job is open, so no entry of kind Printer exists without an open
      // job or with a null printer_.
      if (std::uint8_t error = printer_->OpenJob(entry.job); error != DosOk) return error;
      entry.kind = Kind::Printer;
      return DosOk;
    }
    default:
      return DosAccessDenied;
  }
}

// Opens without following a link (the walk has followed those it may) and
// without blocking, so that a FIFO in the drive cannot hang the terminal;
// only plain files are opened. A read-only file system still lets a file be
// read, as a write-protected disk does: the writes then fail with 150.
std::uint8_t LinuxDos::OpenFile(DosDrives::Location& at, const DosDrives::Target& target, Mode mode, Entry& entry) {
  int directory = at.walk.Directory();
  if (target.name == ".") return DosAccessDenied;
  int fd = -1;
  if (!target.exists) {
    if (mode == Mode::Open) return DosFileNotFound;
    // O_EXCL refuses an entry that has appeared since the name was resolved, which would otherwise
    // be opened without the checks for existing files.
    fd = ::openat(directory, target.name.c_str(), O_RDWR | O_CREAT | O_EXCL | OpenFlags, 0666);
    if (fd < 0) return DosErrorFromErrno(errno, IoStep::File);
  } else {
    fd = ::openat(directory, target.name.c_str(), O_RDWR | O_NONBLOCK | OpenFlags);
    if (fd < 0 && errno == EROFS && mode == Mode::Open) {
      fd = ::openat(directory, target.name.c_str(), O_RDONLY | O_NONBLOCK | OpenFlags);
      entry.readOnlyMedium = true;
    }
    if (fd < 0) return DosErrorFromErrno(errno, IoStep::File);
  }
  // The entry owns the descriptor from here on, so the returns below need no close.
  entry.fd = UniqueFd(fd);
  struct stat status {};
  // Asked of the descriptor, not the name, so the checks apply to the very file that was opened.
  if (::fstat(fd, &status) != 0) return DosErrorFromErrno(errno, IoStep::File);
  // A new file is exempt from the read-only check: under a umask of 0222 it gets mode 0444, and
  // its creator must still be able to write it.
  if (!S_ISREG(status.st_mode) || (target.exists && IsReadOnly(status))) return DosAccessDenied;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Emptied here and not by O_TRUNC in the open, so that a file refused above keeps its contents.
  if (mode == Mode::Create && target.exists && ::ftruncate(fd, 0) != 0) return DosErrorFromErrno(errno, IoStep::Write);
  entry.kind = Kind::File;
  entry.drive = static_cast<std::uint8_t>(at.drive);
  entry.identity.drive = at.drive;
  entry.identity.path = at.directory;
  entry.identity.path.push_back(target.entry);
  entry.identity.device = status.st_dev;
  entry.identity.inode = status.st_ino;
  return DosOk;
}

std::uint8_t LinuxDos::Seek(DosHandle handle, std::uint32_t position) {
  Entry* entry = Find(handle);
  if (entry == nullptr) return DosInvalidHandle;
  if (entry->kind != Kind::File) return DosOk;
  if (::lseek(entry->fd.Get(), static_cast<off_t>(position), SEEK_SET) < 0) return DosErrorFromErrno(errno, IoStep::Other);
  return DosOk;
}

DosResult<std::uint16_t> LinuxDos::Read(DosHandle handle, std::span<std::uint8_t> buffer) {
  Entry* entry = Find(handle);
  if (entry == nullptr) return {DosInvalidHandle, 0};
  switch (entry->kind) {
    case Kind::File:
      return ReadFile(*entry, buffer);
    case Kind::Console:
      return {DosOk, console_.Read(buffer, entry->raw)};
    case Kind::Nul:
      return {DosOk, 0};
    default:
      return {DosAccessDenied, 0};
  }
}

// Reads until the buffer is full or the file ends, so with DosOk a count below the request means
// end of file and not a short read by the kernel. A request for 70000 bytes gets at most 65535.
DosResult<std::uint16_t> LinuxDos::ReadFile(Entry& entry, std::span<std::uint8_t> buffer) {
  std::size_t wanted = Clamp(buffer.size());
  std::size_t done = 0;
  while (done < wanted) {
    ssize_t got = ::read(entry.fd.Get(), buffer.data() + done, wanted - done);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return {DosErrorFromErrno(errno, IoStep::Read), Clamp(done)};
    }
    done += static_cast<std::size_t>(got);
  }
  return {DosOk, Clamp(done)};
}

DosResult<std::uint16_t> LinuxDos::Write(DosHandle handle, std::span<const std::uint8_t> bytes) {
  Entry* entry = Find(handle);
  if (entry == nullptr) return {DosInvalidHandle, 0};
  bytes = bytes.first(Clamp(bytes.size()));
  switch (entry->kind) {
    case Kind::File:
      return WriteFile(*entry, bytes);
    case Kind::Console:
      console_.Write(bytes, entry->raw);
      return {DosOk, Clamp(bytes.size())};
    case Kind::Nul:
      return {DosOk, Clamp(bytes.size())};
    case Kind::Printer: {
      // printer_ needs no test, see OpenDevice. A job reports all bytes or none, without a partial
      // count.
      std::uint8_t error = printer_->WriteJob(entry->job, bytes);
      return {error, error == DosOk ? Clamp(bytes.size()) : std::uint16_t{0}};
    }
    default:
      return {DosAccessDenied, 0};
  }
}

// A full disk is a short write without an error, as DOS reports it.
DosResult<std::uint16_t> LinuxDos::WriteFile(Entry& entry, std::span<const std::uint8_t> bytes) {
  if (entry.readOnlyMedium) return {WriteProtected, 0};
  const posixfile::Written written = posixfile::WriteAll(entry.fd.Get(), bytes);
  if (written.count > 0) entry.written = true;
  if (written.error != 0 && !IsDiskFull(written.error)) {
    return {DosErrorFromErrno(written.error, IoStep::Write), Clamp(written.count)};
  }
  // With room for 100 of 512 bytes this gives DosOk and 100, and the caller sees the full disk by
  // comparing counts.
  return {DosOk, Clamp(written.count)};
}

// The standard handles stay open: they are the console.
std::uint8_t LinuxDos::Close(DosHandle handle) {
  Entry* entry = Find(handle);
  if (entry == nullptr) return DosInvalidHandle;
  if (handle < FirstFileHandle) return DosOk;
  std::uint8_t error = DosOk;
  if (entry->kind == Kind::File) {
    if (int failure = entry->fd.Close(); failure != 0) error = DosErrorFromErrno(failure, IoStep::Write);
  } else if (entry->kind == Kind::Printer) {
    error = printer_->CloseJob(entry->job);
  }
  *entry = Entry{};
  // The slot is free even after an error, so the handle cannot be closed a second time.
  return error;
}

// A link is removed itself, not what it points to; one that leads out of
// the drive is refused like every name that does.
std::uint8_t LinuxDos::Delete(std::string_view name) {
  DosDrives::Location at;
  if (std::uint8_t error = drives_.Locate(name, DosDrives::Last::File, false, at); error != DosOk) return error;
  if (at.leaf.empty() || (!at.leafIsHost && dos::DeviceNamed(at.leaf) != dos::DosDevice::None)) return DosAccessDenied;
  DosDrives::Target entry;
  if (std::uint8_t error = drives_.FindLeaf(at, entry); error != DosOk) return error;
  if (!entry.exists) return DosFileNotFound;
  // A second walk follows the entry to what it stands for, while at.walk stays in the directory
  // that holds the entry to be removed.
  ConfinedWalk target(UniqueFd{});
  if (int error = at.walk.Clone(target); error != 0) return DosErrorFromErrno(error, IoStep::Other);
  std::string leaf;
  if (int error = target.ResolveLeaf(entry.name, leaf); error != 0) return DosErrorFromErrno(error, IoStep::File);
  struct stat status {};
  // The host would unlink a file without write permission, since that depends on the directory;
  // DOS refuses it, so the mode is checked first. If the stat fails, the entry itself is still
  // removed.
  if (::fstatat(target.Directory(), leaf.c_str(), &status, 0) == 0 &&
      (S_ISDIR(status.st_mode) || IsReadOnly(status))) {
    return DosAccessDenied;
  }
  if (::unlinkat(at.walk.Directory(), entry.name.c_str(), 0) != 0) return DosErrorFromErrno(errno, IoStep::File);
  return DosOk;
}

std::uint8_t LinuxDos::CloseAndDelete(DosHandle handle) {
  Entry* entry = Find(handle);
  if (entry == nullptr) return DosInvalidHandle;
  const bool file = entry->kind == Kind::File;
  // Taken out before Close, which resets the entry. If the close fails, the file is left in place.
  Identity identity = std::move(entry->identity);
  if (std::uint8_t error = Close(handle); error != DosOk) return error;
  return file ? DeleteIdentified(identity) : DosAccessDenied;
}

// The path is walked afresh from the drive's root, as every name is, so a
// directory replaced meanwhile by a link leading out reaches nothing outside;
// the entry is removed only while it still leads to the inode that was
// opened (a link is removed itself, as Delete does).
std::uint8_t LinuxDos::DeleteIdentified(const Identity& file) {
  UniqueFd root;
  if (std::uint8_t error = drives_.OpenRoot(file.drive, root); error != DosOk) return error;
  ConfinedWalk walk(std::move(root));
  auto missing = [](int error) {
    if (error == ENOENT || error == ENOTDIR) return DosFileNotFound;
    return DosErrorFromErrno(error, IoStep::Lookup);
  };
  // Enters all parts but the last: for SUB and X.TXT it enters SUB. The path has at least one
  // part, as OpenFile adds the file's own entry.
  for (std::size_t i = 0; i + 1 < file.path.size(); ++i) {
    if (int error = walk.Enter(file.path[i]); error != 0) return missing(error);
  }
  const std::string& name = file.path.back();
  ConfinedWalk target(UniqueFd{});
  if (int error = walk.Clone(target); error != 0) return DosErrorFromErrno(error, IoStep::Other);
  std::string leaf;
  if (int error = target.ResolveLeaf(name, leaf); error != 0) return missing(error);
  struct stat status {};
  if (::fstatat(target.Directory(), leaf.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return missing(errno);
  if (status.st_dev != file.device || status.st_ino != file.inode) return DosFileNotFound;
  if (IsReadOnly(status)) return DosAccessDenied;
  if (::unlinkat(walk.Directory(), name.c_str(), 0) != 0) return missing(errno);
  return DosOk;
}

std::uint8_t LinuxDos::TrueName(std::string_view name, DosPath& out) {
  if (name.empty()) return DosPathNotFound;
  return drives_.TrueName(name, out);
}

DosResult<std::uint16_t> LinuxDos::GetDeviceInfo(DosHandle handle) {
  Entry* entry = Find(handle);
  if (entry == nullptr) return {DosInvalidHandle, 0};
  std::uint16_t raw = entry->raw ? DeviceInfoRaw : 0;
  switch (entry->kind) {
    case Kind::File:
      // The low six bits hold the drive: on drive 2 an unwritten file gives 0x0042, after the
      // first write 0x0002.
      return {DosOk, static_cast<std::uint16_t>((entry->drive & 0x3F) | (entry->written ? 0 : FileNotWritten))};
    case Kind::Console:
      return {DosOk, static_cast<std::uint16_t>(ConsoleDeviceWord | raw)};
    case Kind::Nul:
      return {DosOk, static_cast<std::uint16_t>(NulDeviceWord | raw)};
    default:
      return {DosOk, static_cast<std::uint16_t>(0x8000 | DeviceBit | raw)};
  }
}

// Only the raw bit means anything here: the console then reads keys without
// line editing and expands no TAB; printer bytes pass unchanged either way.
std::uint8_t LinuxDos::SetDeviceInfo(DosHandle handle, std::uint16_t info) {
  Entry* entry = Find(handle);
  if (entry == nullptr) return DosInvalidHandle;
  // A device word from GetDeviceInfo has 0x8000 set, so the caller must clear the high byte first:
  // 0x80D3 is refused, 0x00D3 accepted.
  if ((info & 0xFF00) != 0) return DosInvalidFunction;
  if (entry->kind != Kind::File) entry->raw = (info & DeviceInfoRaw) != 0;
  return DosOk;
}

// This class keeps no current drive or directory of its own; the calls go through to drives_
// unchanged.
std::int32_t LinuxDos::FreeSpace(std::uint8_t drive) { return drives_.FreeSpace(drive); }
void LinuxDos::SelectDisk(std::uint8_t drive) { drives_.Select(drive); }
std::uint8_t LinuxDos::CurrentDisk() { return drives_.Current(); }
std::uint8_t LinuxDos::CurrentDirectory(std::uint8_t drive, DosPath& out) { return drives_.CurrentDirectory(drive, out); }
std::uint8_t LinuxDos::ChangeDirectory(std::string_view path) { return drives_.ChangeDirectory(path); }

}  // namespace platform::linux_host
