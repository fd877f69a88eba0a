// Shows a known picture through the console device and logs every key it
// receives, so that a test in a real terminal can check both.
// Usage: console_driver show|teletype LOGFILE
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/TextScreen.h"
#include "platform/linux/CursesConsole.h"
#include "common/Stop.h"
#include "platform/linux/HostSignals.h"

namespace {

using platform::TextScreen;

// Writes one cell per byte, taken as CP437, and then marks the row as changed. Nothing is clipped:
// the text must fit between column and the end of the row.
void Put(TextScreen& screen, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (char c : text) screen.cells[row][column++] = {static_cast<std::uint8_t>(c), attribute};
  screen.MarkDirty(row);
}

void FillPicture(TextScreen& screen) {
  // The literal is split after \x84 because the c that follows would be read as another hex digit.
  Put(screen, 0, 0, "\x01 L\x84" "cheln \xb3 Kasten", 0x07);
  Put(screen, 1, 0, "Hell und klar", 0x0F);
  Put(screen, 2, 0, "Farbe", 0x1E);
  Put(screen, 3, 0, "Zeile 4", 0x07);
  Put(screen, 24, 0, "Zeile 25", 0x07);
  Put(screen, 24, 79, "Z", 0x07);
  screen.cursorColumn = 10;
  screen.cursorRow = 5;
}

// The console is given back by its destructor on every way out.
int Drive(const char* mode, std::FILE* log) {
  // The console refers to both stop and screen, so they are declared first and outlive it.
  common::Stop stop;
  TextScreen screen;
  platform::linux_host::CursesConsole console(screen, stop);
  std::fprintf(log, "pid %d\n", static_cast<int>(getpid()));
  if (std::strcmp(mode, "teletype") == 0) {
    for (char c : std::string_view("Hallo \x01 Welt\r\nzweite Zeile\r\n")) console.Teletype(static_cast<std::uint8_t>(c));
    return 0;
  }
  FillPicture(screen);
  console.TakeOver();
  for (;;) {
    platform::BiosKey key = console.WaitKey();
    // Checked before logging: when a stop ended the wait, key is no key press and must not reach
    // the log.
    if (stop.Requested()) return stop.ExitCode();
    std::fprintf(log, "%02X:%02X\n", key.character, key.scanCode);
    char shown[16];
    std::snprintf(shown, sizeof shown, "Taste %02X:%02X", key.character, key.scanCode);
    Put(screen, 5, 0, shown, 0x07);
    // Comes after the logging and Put, so q itself is in the log and in the picture left behind.
    if (key.character == 'q') return 0;
    if (key.character == 'b') console.Beep();
    if (key.character == 't') {
      auto start = std::chrono::steady_clock::now();
      console.Tone(1000, 300);
      auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      std::fprintf(log, "tone %lld\n", static_cast<long long>(took.count()));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::FILE* log = std::fopen(argv[2], "w");
  if (log == nullptr) return 2;
  // Unbuffered, as the test reads the log while the driver is still running.
  std::setvbuf(log, nullptr, _IONBF, 0);
  platform::linux_host::HostSignals::Install();
  return Drive(argv[1], log);
}
