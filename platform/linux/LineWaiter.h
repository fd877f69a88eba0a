#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "common/Stop.h"
#include "platform/linux/OutageWatcher.h"
#include "platform/linux/SerialDevice.h"
#include "platform/linux/ShiftStateSource.h"

namespace platform::linux_host {

// The waits of a polling driver on a silent line. The driver reads the status
// register in a tight loop; most of those reads cost nothing, every thousandth
// of a fresh silent stretch looks at the kernel and sleeps briefly, and once
// the stretch is long every read sleeps in poll (serial device, signal wake
// pipe, shift-state change descriptors), each longer up to a cap that still
// lets the abort chord end the wait within 50 ms. Ten thousand status reads on
// a silent line take about 50 ms.
//
// The shift state is asked of its source at most as often as the source can
// answer cheaply, and again at once after a change descriptor woke a sleep.
// An ending signal seen in a sleep stops the program; from then on nothing
// sleeps, so the driver's loops end at once.
class LineWaiter {
 public:
  // What the waits move: the emulated chip's exchange with the kernel.
  class Line {
   public:
    // One non-blocking exchange; true when a byte moved either way.
    virtual bool Transfer() = 0;
    // POLLIN while no received byte is held, POLLOUT while sent bytes wait.
    virtual short PollEvents() const = 0;
    // The wait has found the line silent: how long to wait quietly before the
    // modem lines get their rising edge, or -1 for no edge.
    virtual int EdgeGraceMs() = 0;
    virtual void GiveEdge() = 0;
    // A byte came within the grace, without an edge.
    virtual void WaitEndedWithoutEdge() = 0;

   protected:
    ~Line() = default;
  };

  // Status reads of a silent line before every read sleeps, and the rhythm of
  // the short sleeps until then.
  static constexpr int QuickReads = 10000;
  static constexpr int QuickSleepEvery = 1000;
  static constexpr int QuickSleepMs = 5;
  // The longest sleep while a shift-state source must be polled, and while none must.
  static constexpr int PolledSleepCapMs = 40;
  static constexpr int SignalledSleepCapMs = 1000;
  // While bytes keep coming with short gaps, the picture is drawn at most this often.
  static constexpr std::chrono::milliseconds DrawEvery{20};
  // Shift-state questions answered from the last answer before the clock is
  // looked at again; a sleep always looks again.
  static constexpr int ShiftAnswersPerClockRead = 256;

  LineWaiter(SerialDevice& device, ShiftStateSource& shiftState, common::Stop& stop, OutageWatcher& outage)
      : device_(device), shiftState_(shiftState), stop_(stop), outage_(outage) {}

  // Runs before a sleep of a silent stretch, once per stretch, and after each
  // wake by a signal (the program draws its screen there and takes the
  // resize): at the first sleep when DrawEvery has passed since the last
  // run, else at the next sleep, once the line has stayed silent.
  void BeforeSleep(std::function<void()> hook) { beforeSleep_ = std::move(hook); }
  // The hook runs once more at this time, within the same silent stretch
  // (for what it shows that changes with time alone).
  void HookAgainAt(std::chrono::steady_clock::time_point when) { hookAgain_ = when; }

  // A status read that found nothing new.
  void SilentRead(Line& line);
  // Something moved: the next silence starts short again.
  void EndSilentRun();

  // The BIOS shift-state byte.
  std::uint8_t ShiftState();
  // The program waited elsewhere: the next question looks at the clock.
  void ShiftStateMayBeOld() { shiftAnswers_ = ShiftAnswersPerClockRead; }

 private:
  short Sleep(Line& line, int milliseconds);
  bool Edge(Line& line);
  void RunHook();
  void WokenBySignal();

  SerialDevice& device_;
  ShiftStateSource& shiftState_;
  common::Stop& stop_;
  OutageWatcher& outage_;
  std::function<void()> beforeSleep_;

  int silentReads_ = 0;
  int sleepMs_ = QuickSleepMs;
  int sleepsThisRun_ = 0;
  bool hookRanThisRun_ = false;
  std::chrono::steady_clock::time_point hookRan_{};
  std::optional<std::chrono::steady_clock::time_point> hookAgain_;
  bool edgeAsked_ = false;  // this silent stretch has decided on its rising edge
  bool ignoreWakeFd_ = false;

  std::uint8_t shiftHeld_ = 0;
  std::chrono::steady_clock::time_point shiftFresh_{};
  int shiftAnswers_ = ShiftAnswersPerClockRead;  // answered since the clock was read
};

}  // namespace platform::linux_host
