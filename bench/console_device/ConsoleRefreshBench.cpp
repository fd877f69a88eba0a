// What a Refresh of the console device costs in the terminal it runs in:
// nothing changed, one changed row, and the whole screen changed (a scroll).
// Run in an 80x25 terminal: bench_console_refresh [ROUNDS]; the figures are
// printed after the terminal is given back.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/TextScreen.h"
#include "platform/linux/CursesConsole.h"
#include "common/Stop.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsPerRefresh(platform::linux_host::CursesConsole& console, platform::TextScreen& screen, int rounds,
                              int changedRows) {
  auto start = Clock::now();
  for (int round = 0; round < rounds; ++round) {
    for (int row = 0; row < platform::ScreenRows; ++row) {
      if (changedRows == 0 || (changedRows == 1 && row != round % platform::ScreenRows)) continue;
      for (int column = 0; column < platform::ScreenColumns; ++column) {
        screen.cells[row][column] = {static_cast<std::uint8_t>('A' + (round + row + column) % 26), 0x07};
      }
      screen.MarkDirty(row);
    }
    console.Refresh();
  }
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / rounds;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  if (rounds <= 0) return 2;
  common::Stop stop;
  platform::TextScreen screen;
  platform::linux_host::CursesConsole console(screen, stop);
  console.TakeOver();
  double noRow = MicrosecondsPerRefresh(console, screen, rounds, 0);
  double oneRow = MicrosecondsPerRefresh(console, screen, rounds, 1);
  double allRows = MicrosecondsPerRefresh(console, screen, rounds, platform::ScreenRows);
  console.Shutdown();
  std::printf("Refresh, nothing changed:   %8.1f us\nRefresh, one row changed:   %8.1f us\n"
              "Refresh, all rows changed:  %8.1f us\n",
              noRow, oneRow, allRows);
  return 0;
}
