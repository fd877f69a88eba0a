// Timing of the emulated UART on a pty: one handshake attempt on a silent
// line, the processor time of a silent wait, how soon the abort chord ends a
// wait, and the receive rate of a long burst.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/Uart8250.h"
#include "platform/linux/KeyboardShiftState.h"
#include "platform/linux/LinuxUart.h"
#include "platform/posixfile/WriteAll.h"

namespace {

using namespace platform::linux_host;
using namespace platform::uart8250;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::uint16_t Base = 0x3F8;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Adds user and system time of the whole process, every thread included, so only the difference of
// two calls says what a wait cost.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The bench plays the remote end on the master, while the UART opens the slave by its path. The
// slave can be opened only after grantpt and unlockpt.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master);
    unlockpt(master);
    slave = ptsname(master);
  }
  ~Pty() { close(master); }
  int master;
  std::string slave;
};

// Stands in for the keyboard. The held keys are atomic because ChordLatency sets them from a
// second thread while the waiting thread reads them.
class Keys : public ShiftStateSource {
 public:
  explicit Keys(bool polled) : polled_(polled) {}
  std::uint8_t Read() override { return held.load(); }
  bool NeedsPolling() const override { return polled_; }
  std::atomic<std::uint8_t> held{0};

 private:
  bool polled_;
};

struct Bench {
  explicit Bench(ShiftStateSource& keys) : uart(Settings(pty.slave), keys, stop) { Program(); }
  // The settings are static, so the reference outlives the constructor call that passes it on.
  // They are also shared: each new Bench overwrites the device path of the one before.
  static const HostSettings& Settings(const std::string& device) {
    static HostSettings settings;
    settings.serialDevices[0] = device;
    return settings;
  }
  // While the divisor latch bit is set, the first two registers hold the divisor, low byte and
  // high byte. Divisor 2 gives 115200 / 2 = 57600 baud. The last write clears the bit, which makes
  // them the data and interrupt enable registers again.
  void Program() {
    uart.Out(Base + LineControlRegister, 0);
    uart.Out(Base + LineControlRegister, LineControlDivisorLatch);
    uart.Out(Base + DataRegister, 2);
    uart.Out(Base + InterruptEnableRegister, 0);
    uart.Out(Base + LineControlRegister, LineControl8N1);
  }
  bool Ready() { return (uart.In(Base + LineStatusRegister) & LineStatusDataReady) != 0; }
  // Waits as ReceiveByte does until a byte, the chord or the time limit.
  bool WaitForByteOrChord(Clock::duration limit) {
    uart.Out(Base + ModemControlRegister, ModemControlLinesUp);
    auto end = Clock::now() + limit;
    bool ended = false;
    while (!ended && Clock::now() < end) ended = (uart.ShiftState() & AbortChord) == AbortChord || Ready();
    uart.Out(Base + ModemControlRegister, 0);
    // True for a byte and for the chord alike, false only when the time ran out. A byte that ended
    // the wait is still in the UART for the caller to read.
    return ended;
  }

  // Members are built in this order: the UART needs the pty's path and the stop object, so it
  // comes last and is destroyed first.
  Pty pty;
  common::Stop stop;
  LinuxUart uart;
};

void HandshakeAttempts() {
  Keys keys(true);
  Bench bench(keys);
  bench.uart.Out(Base + ModemControlRegister, ModemControlLinesUp);
  std::vector<double> attempts;
  for (int attempt = 0; attempt < 8; ++attempt) {
    bench.uart.Out(Base + DataRegister, 0x0D);
    auto start = Clock::now();
    // The empty body is intended: on a silent line all 10000 status reads run, and their cost
    // alone is the time measured.
    for (int i = 0; i < 10000 && !bench.Ready(); ++i) {
    }
    attempts.push_back(Ms(Clock::now() - start));
  }
  double total = 0;
  for (double a : attempts) total += a;
  std::printf("handshake attempt (10000 status reads, silent pty): min %.1f ms, max %.1f ms; 8 attempts %.0f ms\n",
              *std::min_element(attempts.begin(), attempts.end()), *std::max_element(attempts.begin(), attempts.end()),
              total);
}

void SilentWait(bool polled) {
  Keys keys(polled);
  Bench bench(keys);
  double cpu = CpuSeconds();
  auto start = Clock::now();
  // No byte comes and no key is held, so this runs the full five seconds; 0.05 s of processor time
  // would then print as 1 %.
  bench.WaitForByteOrChord(5s);
  double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("silent wait of %.1f s, %s: %.2f %% of a core\n", wall,
              polled ? "shift state polled" : "shift state signalled", 100.0 * (CpuSeconds() - cpu) / wall);
}

void ChordLatency() {
  Keys keys(true);
  Bench bench(keys);
  double worst = 0;
  double sum = 0;
  constexpr int Rounds = 10;
  for (int round = 0; round < Rounds; ++round) {
    // A chord still held from the round before would end the next wait at once.
    keys.held = 0;
    // Between the rounds the program waits elsewhere, which it tells the UART.
    std::this_thread::sleep_for(5ms);
    bench.uart.Flush();
    std::atomic<Clock::rep> pressedAt{0};
    std::thread user([&] {
      // The delay grows from 600 ms to 933 ms over the ten rounds, so the presses don't all come
      // at the same point of the wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(600 + 37 * round));
      // Stored before the keys go down, so a wait ended by the chord always finds the time set.
      pressedAt = Clock::now().time_since_epoch().count();
      keys.held = AbortChord;
    });
    bench.WaitForByteOrChord(5s);
    double latency = Ms(Clock::now().time_since_epoch() - Clock::duration(pressedAt.load()));
    user.join();
    worst = std::max(worst, latency);
    sum += latency;
  }
  std::printf("abort chord during a long silent wait (polled source): mean %.1f ms, worst %.1f ms\n", sum / Rounds,
              worst);
}

void Burst() {
  Keys keys(true);
  Bench bench(keys);
  std::vector<std::uint8_t> data(1 << 20);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13);
  // Writes from its own thread, since a pty buffers far less than 1 MiB and the write blocks until
  // the loop below drains it.
  std::thread remote([&] { platform::posixfile::WriteAll(bench.pty.master, data); });
  auto start = Clock::now();
  std::size_t reads = bench.uart.DeviceReads();
  std::size_t got = 0;
  bool intact = true;
  // The two seconds count anew for each byte, so they limit a gap in the stream and not the whole
  // burst.
  while (got < data.size() && bench.WaitForByteOrChord(2s)) {
    bench.uart.Out(Base + ModemControlRegister, ModemControlLinesUp);
    intact = intact && bench.uart.In(Base + DataRegister) == data[got];
    bench.uart.Out(Base + ModemControlRegister, 0);
    ++got;
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  remote.join();
  std::printf("burst of %zu bytes: %.1f MB/s, %zu device reads, %s\n", got, static_cast<double>(got) / seconds / 1e6,
              bench.uart.DeviceReads() - reads, intact && got == data.size() ? "intact" : "DAMAGED");
}

}  // namespace

int main() {
  // Only reported: the measurements below use Keys, so they need no real keyboard.
  KeyboardShiftState host = KeyboardShiftState::Open();
  std::printf("shift-state sources on this host: %s\n", host.Empty() ? "none (the abort chord cannot be seen)"
                                                      : host.NeedsPolling() ? "found, polled" : "found, signalled");
  HandshakeAttempts();
  SilentWait(true);
  SilentWait(false);
  ChordLatency();
  Burst();
}
