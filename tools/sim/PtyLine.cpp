/*
 * Opens a pty pair and moves bytes over its master end with bounded waits, either directly or by
 * handing each transfer to an AdapterLine on the same descriptor. Received bytes land in one
 * buffer, which Fill refills only when it is used up and from which the receiving methods take
 * through next_. With an adapter, its thread does the reading and writing on the master, so it has
 * to end before the descriptor is closed.
 */
#include "tools/sim/PtyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/sim/AdapterLine.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

// A deadline that has passed gives 0, and so does less than a full millisecond; the upper bound
// keeps the value within poll's int.
int MillisLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

bool MakeRaw(int fd) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) return false;
  cfmakeraw(&mode);
  // A blocking read on the slave returns as soon as one byte is there, with no timer between
  // bytes.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &mode) == 0;
}

}  // namespace

PtyLine::PtyLine() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    failure_ = std::string("pty: ") + std::strerror(errno);
  } else if (char name[128]; ptsname_r(master_, name, sizeof name) == 0) {
    slavePath_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || !MakeRaw(slave_)) failure_ = slavePath_ + ": " + std::strerror(errno);
  } else {
    failure_ = std::string("ptsname: ") + std::strerror(errno);
  }
  // Ok tests master_, so each failure above must end with it at -1. A slave that is already open
  // is left to the destructor.
  if (!failure_.empty()) {
    if (master_ >= 0) close(master_);
    master_ = -1;
    return;
  }
  // Send and Fill do their own waiting with poll, and the adapter's thread must not block in a
  // read or write while it holds its mutex.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// The delegated constructor has opened the pty and made it non-blocking before the adapter gets
// the descriptor.
PtyLine::PtyLine(const AdapterModel& model) : PtyLine() {
  if (!Ok()) return;
  adapter_ = std::make_unique<AdapterLine>(master_, slavePath_, model);
  if (adapter_->Ok()) return;
  failure_ = adapter_->Failure();
  // The adapter goes before the master closes, as it holds the same descriptor number.
  adapter_.reset();
  close(master_);
  master_ = -1;
}

// Destroying the adapter joins its thread, which might otherwise use a closed master.
PtyLine::~PtyLine() {
  adapter_.reset();
  ReleaseSlave();
  if (master_ >= 0) close(master_);
}

void PtyLine::ReleaseSlave() {
  if (slave_ >= 0) close(slave_);
  slave_ = -1;
}

// With an adapter, bytes are counted only when the whole send succeeds; without one, each partial
// write counts, even if the send fails later.
bool PtyLine::Send(std::span<const std::uint8_t> bytes, Millis timeout) {
  if (!Ok()) return false;
  if (adapter_) {
    bool sent = adapter_->Send(bytes, timeout);
    if (sent) bytesSent_ += bytes.size();
    return sent;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(master_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      bytesSent_ += static_cast<std::uint64_t>(put);
      continue;
    }
    if (put < 0 && errno != EAGAIN && errno != EINTR) return false;
    // Each stretch without progress may last the whole timeout: a terminal
    // program that is drawing takes its next bytes late, not never.
    pollfd room{master_, POLLOUT, 0};
    if (poll(&room, 1, static_cast<int>(timeout.count())) <= 0) return false;
  }
  return true;
}

// True means that at least one unread byte is at next_. Bytes left over from an earlier read
// satisfy the call without touching the line.
bool PtyLine::Fill(Millis timeout) {
  if (next_ < received_.size()) return true;
  received_.clear();
  next_ = 0;
  if (!Ok()) return false;
  if (adapter_) {
    received_ = adapter_->Receive(timeout);
    bytesReceived_ += received_.size();
    return !received_.empty();
  }
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    std::uint8_t chunk[4096];
    ssize_t got = read(master_, chunk, sizeof chunk);
    if (got > 0) {
      received_.assign(chunk, chunk + got);
      bytesReceived_ += static_cast<std::uint64_t>(got);
      return true;
    }
    // EIO means that nobody has the slave open, which is waited out like an empty line.
    if (got < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return false;
    pollfd ready{master_, POLLIN, 0};
    int left = MillisLeft(deadline);
    // Checked only after a read, so a timeout of 0 still takes bytes that are already there.
    if (left == 0) return false;
    // With nobody on the slave the master reports a hang-up at once; wait in
    // small steps until a terminal program opens it.
    if (poll(&ready, 1, left) > 0 && (ready.revents & POLLIN) == 0) usleep(10'000);
  }
}

std::optional<std::uint8_t> PtyLine::ReceiveByte(Millis timeout) {
  if (!Fill(timeout)) return std::nullopt;
  return received_[next_++];
}

// One deadline covers all the refills, and a short result means that it ran out or the line
// failed. Surplus bytes stay buffered: asked for 512 with 500 and then 40 arriving, it takes 12 of
// the 40 and leaves 28.
Bytes PtyLine::Receive(std::size_t count, Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  Bytes bytes;
  while (bytes.size() < count && Fill(Millis(MillisLeft(deadline)))) {
    std::size_t take = std::min(count - bytes.size(), received_.size() - next_);
    bytes.insert(bytes.end(), received_.begin() + static_cast<std::ptrdiff_t>(next_),
                 received_.begin() + static_cast<std::ptrdiff_t>(next_ + take));
    next_ += take;
  }
  return bytes;
}

Bytes PtyLine::ReceiveUntilQuiet(Millis quiet, Millis limit) {
  const auto deadline = Clock::now() + limit;
  Bytes bytes;
  while (Clock::now() < deadline) {
    // Each byte restarts the quiet period, but near the end the limit cuts it: with 20 ms left, a
    // quiet of 60 ms waits only 20.
    auto byte = ReceiveByte(std::min(quiet, Millis(MillisLeft(deadline))));
    if (!byte) break;
    bytes.push_back(*byte);
  }
  return bytes;
}

// The count is never reached, so this ends when Fill finds nothing without waiting.
Bytes PtyLine::TakeWaiting() { return Receive(SIZE_MAX, Millis(0)); }

}  // namespace sim
