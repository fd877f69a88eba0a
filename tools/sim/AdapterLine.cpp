/*
 * Models a serial adapter on the master end of a pty: one thread moves bytes both ways at computed
 * times, while callers share its queues under a mutex. Bytes from Send pass from a queue onto the
 * wire, where each gets a completion time, then in packets or on latency ticks into a release
 * buffer, and from there into the pty. Bytes from the terminal get an arrival time that Receive
 * waits for. The interposer's datagrams update the modem-line state that gates the first step. An
 * eventfd wakes the thread, and a condition variable wakes the callers.
 */
#include "tools/sim/AdapterLine.h"

#include <linux/tty_flags.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tools/adapter/AdapterReport.h"

namespace sim {

namespace {

// An FTDI full-speed packet: 64 bytes, two of them modem status.
constexpr std::size_t PacketBytes = 62;
// Bytes on their way to a terminal program that does not read hold the
// remote system up, as a full pty does, instead of being lost.
constexpr std::size_t InFlightLimit = 4096;
// Bytes Send leaves queued, so that the line never runs dry between two sends.
constexpr std::size_t KeptInHand = 2;
constexpr std::chrono::milliseconds HangUpBackOff{10};

// "%g" drops trailing zeros: 1.0 becomes "1", 0.25 stays "0.25".
std::string Format(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// Matches whole, case-sensitive names; anything else, the empty name included, gives none, so the
// caller can tell a wrong name from Free.
std::optional<AdapterModel::Remote> ParseRemote(std::string_view name) {
  if (name == "free") return AdapterModel::Remote::Free;
  if (name == "level") return AdapterModel::Remote::Level;
  if (name == "edge") return AdapterModel::Remote::Edge;
  return std::nullopt;
}

const char* RemoteName(AdapterModel::Remote remote) {
  switch (remote) {
    case AdapterModel::Remote::Level:
      return "level";
    case AdapterModel::Remote::Edge:
      return "edge";
    case AdapterModel::Remote::Free:
      break;
  }
  return "free";
}

// Stops at the first failure with failure_ set and the thread not started; the destructor copes
// with each such partial state. A byte takes ten bit times (start, eight data, stop): at 9600
// baud, 10'000'000'000 / 9600 gives 1'041'666 ns.
AdapterLine::AdapterLine(int master, const std::string& slavePath, const AdapterModel& model)
    : master_(master),
      slavePath_(slavePath),
      model_(model),
      byteTime_(model.baud > 0 ? Nanos(10'000'000'000LL / model.baud) : Nanos(0)) {
  if (model_.shim.empty()) {
    failure_ = "adapter: no interposer library";
    return;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "zeb-adapter-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    failure_ = std::string("adapter: ") + std::strerror(errno);
    return;
  }
  // Set only once the directory exists, because the destructor removes whatever this names.
  directory_ = pattern;
  reportPath_ = directory_ + "/report";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path needs room for its terminating zero too, hence >= and not >.
  if (reportPath_.size() >= sizeof address.sun_path) {
    failure_ = "adapter: the temporary directory's name is too long for a socket";
    return;
  }
  std::memcpy(address.sun_path, reportPath_.c_str(), reportPath_.size() + 1);
  reportFd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (reportFd_ < 0 || wakeFd_ < 0 || bind(reportFd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    failure_ = std::string("adapter: ") + std::strerror(errno);
    return;
  }
  // Started last, since the thread uses the descriptors and the model at once.
  pump_ = std::thread([this] { Pump(); });
}

// The flag alone would not end a ppoll that has no time limit, so the eventfd is written as well.
// The descriptors close only after the join, when the thread can no longer poll them; master_ is
// left to its owner.
AdapterLine::~AdapterLine() {
  if (pump_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    std::uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    pump_.join();
  }
  if (reportFd_ >= 0) close(reportFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
  std::error_code ignored;
  if (!directory_.empty()) std::filesystem::remove_all(directory_, ignored);
}

std::vector<std::pair<std::string, std::string>> AdapterLine::Environment() const {
  std::string preload = model_.shim;
  // Libraries already preloaded stay, behind the interposer; an empty variable counts as unset, so
  // no stray colon is added.
  if (const char* more = getenv("LD_PRELOAD"); more != nullptr && *more != '\0') preload += std::string(":") + more;
  return {{"LD_PRELOAD", preload},
          {adapter::DeviceVariable, slavePath_},
          {adapter::ReportVariable, reportPath_},
          {adapter::ModemMsVariable, Format(model_.modemMs)},
          {adapter::SerialVariable, model_.serial}};
}

// Waits for the pump thread to commit bytes. The timeout restarts with each progress seen, so a
// long send on a slow line may take many times the timeout. Five bytes put on an empty queue
// return after three are committed; one or two return without waiting.
bool AdapterLine::Send(std::span<const std::uint8_t> bytes, Millis timeout) {
  std::unique_lock lock(mutex_);
  // Keeps a byte handed to an idle line from starting in the past. With bytes still queued,
  // lineFreeAt_ already sets the pace.
  if (queue_.empty()) queuedAt_ = Clock::now();
  queue_.insert(queue_.end(), bytes.begin(), bytes.end());
  std::uint64_t one = 1;
  (void)!write(wakeFd_, &one, sizeof one);
  std::uint64_t seen = committed_;
  auto lastProgress = Clock::now();
  while (queue_.size() > KeptInHand) {
    changed_.wait_until(lock, lastProgress + timeout);
    if (committed_ != seen) {
      seen = committed_;
      lastProgress = Clock::now();
    } else if (Clock::now() >= lastProgress + timeout) {
      // Drops the whole queue, including bytes that an earlier Send left in hand.
      queue_.clear();
      return false;
    }
  }
  return true;
}

Bytes AdapterLine::Receive(Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto now = Clock::now();
    Bytes bytes;
    // Arrival times never decrease along the queue, so looking at the front is enough.
    while (!arriving_.empty() && arriving_.front().at <= now) {
      bytes.push_back(arriving_.front().byte);
      arriving_.pop_front();
    }
    if (!bytes.empty() || now >= deadline) return bytes;
    // The pump notifies when it reads a byte from the pty, not when the byte's time comes, so the
    // wait must also end at the front byte's time.
    changed_.wait_until(lock, arriving_.empty() ? deadline : std::min(deadline, arriving_.front().at));
  }
}

AdapterCounts AdapterLine::Counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

// Reads counts_, so the caller must hold mutex_. A latency of 16 ms drops to 1 ms in low-latency
// mode, while 0 stays 0.
AdapterLine::Nanos AdapterLine::Latency() const {
  Nanos latency = Millis(model_.latencyMs);
  return counts_.lowLatency ? std::min<Nanos>(latency, Millis(1)) : latency;
}

// Reports are taken first so that the gate in CommitToLine sees the newest RTS, and the terminal
// is written last so that it gets what this round released. The steps lower wake to the next
// moment that needs the thread; if none does, ppoll waits for a descriptor alone.
void AdapterLine::Pump() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto now = Clock::now();
    auto wake = Clock::time_point::max();
    TakeReports(now);
    ReadTerminal(now);
    CommitToLine(now, wake);
    ReleasePackets(now, wake);
    WriteTerminal();
    changed_.notify_all();

    const bool hungUp = now < hungUntil_;
    if (hungUp) wake = std::min(wake, hungUntil_);
    // poll skips a negative descriptor, which keeps a hung-up master from waking the thread at
    // once. POLLOUT is asked for only with bytes to write, or a pty with room would make this loop
    // spin.
    pollfd fds[3] = {{reportFd_, POLLIN, 0},
                     {wakeFd_, POLLIN, 0},
                     {hungUp ? -1 : master_, static_cast<short>(POLLIN | (released_.empty() ? 0 : POLLOUT)), 0}};
    timespec timeout{};
    timespec* limit = nullptr;
    if (wake != Clock::time_point::max()) {
      auto left = std::max(Nanos(0), std::chrono::duration_cast<Nanos>(wake - Clock::now()));
      timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
      timeout.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
      limit = &timeout;
    }
    // Callers get the mutex during the sleep. A write to the eventfd just before ppoll is not
    // lost, as the descriptor stays readable until it is read.
    lock.unlock();
    int ready = ppoll(fds, 3, limit, nullptr);
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      (void)!read(wakeFd_, &count, sizeof count);
    }
    lock.lock();
  }
}

void AdapterLine::TakeReports(Clock::time_point now) {
  adapter::Report report{};
  while (recv(reportFd_, &report, sizeof report, 0) == static_cast<ssize_t>(sizeof report)) {
    if (report.magic != adapter::ReportMagic) continue;
    // A new process numbers its reports from 0 again, so the old count must not be held against
    // it.
    if (report.pid != reportPid_) {
      reportPid_ = report.pid;
      nextSequence_ = 0;
    }
    // If 3 is expected and 5 arrives, reports 3 and 4 are lost and 6 is expected next.
    if (report.sequence > nextSequence_) counts_.lostReports += report.sequence - nextSequence_;
    nextSequence_ = report.sequence + 1;
    if (report.kind == adapter::ReportKind::SerialFlags) {
      ++counts_.serialChanges;
      counts_.lowLatency = (report.after & ASYNC_LOW_LATENCY) != 0;
      continue;
    }
    if (report.kind != adapter::ReportKind::ModemLines) continue;
    ++counts_.lineRequests;
    if (((report.before ^ report.after) & (TIOCM_DTR | TIOCM_RTS)) != 0) ++counts_.lineChanges;
    const bool rts = (report.after & TIOCM_RTS) != 0;
    // A rise is judged against the last state recorded here. The credit is a flag, not a count:
    // two rises before a byte starts still allow one byte.
    if (rts && !counts_.rts) {
      ++counts_.rtsRises;
      rtsUpSince_ = now;
      edgeCredit_ = true;
      edgeAt_ = now;
    }
    counts_.rts = rts;
    counts_.dtr = (report.after & TIOCM_DTR) != 0;
  }
}

void AdapterLine::ReadTerminal(Clock::time_point now) {
  if (now < hungUntil_) return;
  for (;;) {
    std::uint8_t chunk[4096];
    ssize_t got = read(master_, chunk, sizeof chunk);
    if (got > 0) {
      for (ssize_t i = 0; i < got; ++i) {
        // Bytes read together are spread out behind each other, and an idle line starts afresh
        // from now: at 9600 baud, three bytes arrive after about 1.04, 2.08 and 3.12 ms.
        replyLineFreeAt_ = std::max(replyLineFreeAt_, now) + byteTime_;
        arriving_.push_back({replyLineFreeAt_, chunk[i]});
      }
      counts_.fromTerminal += static_cast<std::uint64_t>(got);
      continue;
    }
    // With nobody on the slave the master reports a hang-up at once; look
    // again in a while, when a terminal program may have opened it.
    if (got < 0 && errno == EIO) hungUntil_ = now + HangUpBackOff;
    return;
  }
}

// A byte starts when the line is free, the remote system has it, and its CTS
// allows; only bytes whose start has come are committed, so that a change of
// RTS reported meanwhile still counts.
void AdapterLine::CommitToLine(Clock::time_point now, Clock::time_point& wake) {
  while (!queue_.empty() && inAdapter_.size() + released_.size() < InFlightLimit) {
    // A start that lies in the past is kept, so a thread that wakes late catches up without
    // slowing the line.
    auto start = std::max(lineFreeAt_, queuedAt_);
    if (model_.remote == AdapterModel::Remote::Level) {
      // Needs no wake time: the report that raises RTS makes reportFd_ readable and so ends the
      // ppoll.
      if (!counts_.rts) return;
      start = std::max(start, rtsUpSince_);
    } else if (model_.remote == AdapterModel::Remote::Edge) {
      if (!edgeCredit_) return;
      start = std::max(start, edgeAt_);
    }
    if (start > now) {
      wake = std::min(wake, start);
      return;
    }
    lineFreeAt_ = start + byteTime_;
    inAdapter_.push_back({lineFreeAt_, queue_.front()});
    queue_.pop_front();
    edgeCredit_ = false;
    ++committed_;
    ++counts_.toTerminal;
  }
}

// The adapter passes on what it holds at each tick of its latency timer, and
// at once when a packet is full.
void AdapterLine::ReleasePackets(Clock::time_point now, Clock::time_point& wake) {
  const Nanos latency = Latency();
  auto release = [this](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      released_.push_back(inAdapter_.front().byte);
      inAdapter_.pop_front();
    }
  };
  while (inAdapter_.size() >= PacketBytes && inAdapter_[PacketBytes - 1].at <= now) release(PacketBytes);
  if (inAdapter_.empty()) return;
  // Handled apart because the tick calculation below divides by the latency.
  if (latency.count() == 0) {
    std::size_t complete = 0;
    while (complete < inAdapter_.size() && inAdapter_[complete].at <= now) ++complete;
    release(complete);
    if (!inAdapter_.empty()) wake = std::min(wake, inAdapter_.front().at);
    return;
  }
  // Integer division finds the last tick: 40 ms after epoch_ with a 16 ms period, 40 / 16 * 16
  // gives 32, so bytes complete by then go out and the next tick is at 48.
  const auto tick = epoch_ + (now - epoch_) / latency * latency;
  std::size_t complete = 0;
  while (complete < inAdapter_.size() && inAdapter_[complete].at <= tick) ++complete;
  release(complete);
  if (inAdapter_.empty()) return;
  wake = std::min(wake, tick + latency);
  // The packet may fill up before the next tick comes.
  if (inAdapter_.size() >= PacketBytes) wake = std::min(wake, inAdapter_[PacketBytes - 1].at);
}

// Runs with mutex_ held, so it relies on a non-blocking master; what does not fit stays in
// released_ until POLLOUT.
void AdapterLine::WriteTerminal() {
  while (!released_.empty()) {
    ssize_t put = write(master_, released_.data(), released_.size());
    if (put <= 0) return;
    released_.erase(released_.begin(), released_.begin() + put);
  }
}

}  // namespace sim
