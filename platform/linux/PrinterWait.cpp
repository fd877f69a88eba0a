/*
 * Writes to a printer that may be slow without becoming deaf to signals or the abort chord.
 * WriteAll hands over what the descriptor takes, waits in Slice for room, then lets StopIfAsked
 * decide whether to go on. Failed writes become DOS codes through PrinterWriteError.
 */
#include "platform/linux/PrinterWait.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/DosServices.h"
#include "platform/linux/HostSignals.h"
#include "platform/posixfile/WriteAll.h"

namespace platform::linux_host {

std::uint8_t PrinterWriteError(int error) {
  switch (error) {
    case ENOSPC:  // what the lp drivers report for paper out, and a full disk
    case EDQUOT:
      return PaperOut;
    case EIO:
    case EPIPE:  // the print command has ended
      return WriteFault;
    case ENODEV:
    case ENXIO:  // unplugged
      return NotReady;
    default:
      return GeneralFailure;
  }
}

PrinterWait::PrinterWait(common::Stop& stop, std::function<bool()> abortWanted)
    : stop_(stop), abortWanted_(std::move(abortWanted)) {}

bool PrinterWait::EndAsked() const {
  return stop_.Interrupted() || HostSignals::TerminationSignal() != 0 || (abortWanted_ && abortWanted_());
}

bool PrinterWait::StopIfAsked() const {
  HostSignals::StopOnSignal(stop_);
  if (!stop_.Requested() && abortWanted_ && abortWanted_()) stop_.AbortChord();
  return stop_.Interrupted();
}

bool PrinterWait::Slice(int fd, short events, bool& watchWake, int milliseconds) const {
  // poll skips a negative descriptor, so -1 turns either entry off.
  pollfd fds[2] = {{fd, events, 0}, {watchWake ? HostSignals::WakeFd() : -1, POLLIN, 0}};
  if (poll(fds, 2, std::min(milliseconds, SliceMs)) <= 0) return false;
  // The wake descriptor is not read here and stays readable; watched further, it would end each
  // later slice at once.
  if ((fds[1].revents & POLLIN) != 0 && HostSignals::TerminationSignal() == 0) watchWake = false;
  return fds[0].revents != 0;
}

std::uint8_t PrinterWait::WriteAll(int fd, std::span<const std::uint8_t> bytes) const {
  bool watchWake = true;
  bool toldReady = false;
  while (!bytes.empty()) {
    const posixfile::Written written = posixfile::WriteAll(fd, bytes);
    bytes = bytes.subspan(written.count);
    if (bytes.empty()) break;
    if (written.count > 0) toldReady = false;
    if (written.error != 0 && written.error != EAGAIN && written.error != EWOULDBLOCK) {
      return PrinterWriteError(written.error);
    }
    // A device without a poll of its own always reads as ready: then wait
    // the slice out instead of spinning.
    toldReady = Slice(toldReady ? -1 : fd, POLLOUT, watchWake);
    if (StopIfAsked()) return WriteFault;
  }
  return DosOk;
}

}  // namespace platform::linux_host
