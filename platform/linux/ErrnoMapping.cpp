/*
 * Maps a host errno value to a DOS error number, using the failed step where the value alone is
 * ambiguous. Values that mean a lost device are picked out first, whatever the step, and a value
 * without a case becomes GeneralFailure.
 */
#include "platform/linux/ErrnoMapping.h"

#include <cerrno>

#include "platform/DosServices.h"

namespace platform::linux_host {
namespace {

bool IsDeviceGone(int error) {
  switch (error) {
#ifdef ENOMEDIUM
    // Not every system defines this name or EHOSTDOWN, hence the guards.
    case ENOMEDIUM:
#endif
#ifdef EHOSTDOWN
    case EHOSTDOWN:
#endif
    case ENODEV:
    case ENXIO:
    case ESTALE:
    case ENOTCONN:
    case ETIMEDOUT:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::uint8_t DosErrorFromErrno(int error, IoStep step) {
  // Must come before the switch, whose default would turn these values into GeneralFailure.
  if (IsDeviceGone(error)) return NotReady;
  switch (error) {
    case 0:
      return DosOk;
    case ENOENT:
      // On the way to a file a directory is missing; at any other step it is the file.
      return step == IoStep::Lookup ? DosPathNotFound : DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return DosPathNotFound;
    case EINVAL:
      // A name the file system refuses (a FAT stick and a '?').
      return step == IoStep::Lookup || step == IoStep::File ? DosPathNotFound : GeneralFailure;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    case EBADF:
      return DosInvalidHandle;
    case EROFS:
      return WriteProtected;
    case EIO:
      if (step == IoStep::Read) return ReadFault;
      if (step == IoStep::Write) return WriteFault;
      return GeneralFailure;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case EBUSY:
    case ELOOP:
    case EMLINK:
    case EXDEV:
    case ENOTEMPTY:
    case EAGAIN:
    case EOVERFLOW:
    // Outside a write, a full disk is DOS's full directory: access denied.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return DosAccessDenied;
    default:
      return GeneralFailure;
  }
}

}  // namespace platform::linux_host
