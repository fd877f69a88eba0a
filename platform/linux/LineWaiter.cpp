#include "platform/linux/LineWaiter.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/linux/HostSignals.h"

namespace platform::linux_host {
namespace {

using namespace std::chrono_literals;

// The serial device, the signal wake pipe and the shift-state change descriptors.
constexpr std::size_t MaxWatched = 18;

}  // namespace

void LineWaiter::SilentRead(Line& line) {
  if (stop_.Requested()) return;
  ++silentReads_;
  // The first read of a silence already sleeps: poll returns the moment a
  // byte comes, so a wait costs no spinning and no read that finds nothing.
  bool quick = silentReads_ <= QuickReads;
  if (quick && (silentReads_ - 1) % QuickSleepEvery != 0) return;
  if (Edge(line)) {
    EndSilentRun();
    return;
  }
  outage_.Watch();
  const auto now = std::chrono::steady_clock::now();
  if (!hookRanThisRun_) {
    if (sleepsThisRun_ > 0 || now - hookRan_ >= DrawEvery) RunHook();
  } else if (hookAgain_ && now >= *hookAgain_) {
    RunHook();
  }
  ++sleepsThisRun_;
  int cap = shiftState_.NeedsPolling() ? PolledSleepCapMs : SignalledSleepCapMs;
  if (device_.Lost()) cap = std::min(cap, OutageWatcher::ReopenEveryMs);
  if (!quick) sleepMs_ = std::min(sleepMs_ * 2, cap);
  int sleepMs = quick ? QuickSleepMs : sleepMs_;
  if (hookRanThisRun_ && hookAgain_) {
    const auto due = std::chrono::ceil<std::chrono::milliseconds>(*hookAgain_ - now).count();
    sleepMs = static_cast<int>(std::clamp<long long>(due, 1, sleepMs));
  }
  short events = Sleep(line, sleepMs);
  if (events == 0) return;
  if (line.Transfer()) {
    EndSilentRun();
  } else if (events & (POLLERR | POLLHUP | POLLNVAL)) {
    device_.Failed(EIO);  // a device that reports trouble but yields nothing would keep every poll awake
  }
}

// Sleeps until something is ready or the time is up; the poll events of the serial device.
short LineWaiter::Sleep(Line& line, int milliseconds) {
  std::array<pollfd, MaxWatched> watched{};
  std::size_t count = 0;
  int serialAt = -1;
  int wakeAt = -1;
  const short serialEvents = line.PollEvents();
  if (device_.Usable() && serialEvents != 0) {
    serialAt = static_cast<int>(count);
    watched[count++] = {device_.Fd(), serialEvents, 0};
  }
  if (int wake = HostSignals::WakeFd(); wake >= 0 && !ignoreWakeFd_) {
    wakeAt = static_cast<int>(count);
    watched[count++] = {wake, POLLIN, 0};
  }
  std::size_t shiftFrom = count;
  for (int fd : shiftState_.ChangeFds()) {
    if (count < watched.size()) watched[count++] = {fd, POLLIN, 0};
  }
  int ready = poll(watched.data(), count, milliseconds);
  shiftAnswers_ = ShiftAnswersPerClockRead;  // time has passed: the next question looks at the clock
  if (HostSignals::StopOnSignal(stop_)) return 0;
  if (ready < 0 && errno == EINTR) WokenBySignal();
  if (ready <= 0) return 0;
  if (wakeAt >= 0 && watched[wakeAt].revents != 0) WokenBySignal();
  for (std::size_t i = shiftFrom; i < count; ++i) {
    if (watched[i].revents != 0) {
      shiftState_.TakeChanges();
      shiftFresh_ = {};
      break;
    }
  }
  return serialAt >= 0 ? watched[serialAt].revents : 0;
}

// Once per silent stretch: the rising edge a wait begins with, after a quiet
// grace in which a byte on its way may still come; true when one came.
bool LineWaiter::Edge(Line& line) {
  if (edgeAsked_) return false;
  edgeAsked_ = true;
  const int grace = line.EdgeGraceMs();
  if (grace < 0) return false;
  if (line.Transfer()) return true;  // no wait after all: the byte was there
  if (grace > 0 && Sleep(line, grace) != 0 && line.Transfer()) {
    line.WaitEndedWithoutEdge();
    return true;
  }
  if (stop_.Requested()) return false;
  line.GiveEdge();
  return line.Transfer();
}

void LineWaiter::RunHook() {
  hookRanThisRun_ = true;
  hookAgain_.reset();
  hookRan_ = std::chrono::steady_clock::now();
  if (beforeSleep_) beforeSleep_();
}

void LineWaiter::WokenBySignal() {
  if (HostSignals::StopOnSignal(stop_)) return;
  RunHook();
  // A hook that leaves the wake pipe full would end every later sleep at once.
  pollfd wake{HostSignals::WakeFd(), POLLIN, 0};
  if (wake.fd >= 0 && poll(&wake, 1, 0) > 0) ignoreWakeFd_ = true;
}

void LineWaiter::EndSilentRun() {
  silentReads_ = 0;
  sleepMs_ = QuickSleepMs;
  sleepsThisRun_ = 0;
  hookRanThisRun_ = false;
  edgeAsked_ = false;
  ignoreWakeFd_ = false;
}

std::uint8_t LineWaiter::ShiftState() {
  // Asked on every pass of a wait for a byte: most answers cost not even a look at the clock.
  if (shiftAnswers_ < ShiftAnswersPerClockRead) {
    ++shiftAnswers_;
    return shiftHeld_;
  }
  shiftAnswers_ = 0;
  auto asked = std::chrono::steady_clock::now();
  if (asked < shiftFresh_) return shiftHeld_;
  shiftHeld_ = shiftState_.Read();
  auto answered = std::chrono::steady_clock::now();
  // A source that is slow to ask (a remote X display) is asked less often, so
  // it cannot hold up the line.
  std::chrono::steady_clock::duration cost = answered - asked;
  shiftFresh_ = answered + std::clamp<std::chrono::steady_clock::duration>(8 * cost, 1ms, 100ms);
  return shiftHeld_;
}

}  // namespace platform::linux_host
