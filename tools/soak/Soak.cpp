/*
 * Puts a terminal program through a seeded random run: Run calls Start, repeats Step until the
 * time is up and closes with Finish. Each Step runs one randomly chosen exchange, then looks for
 * stray bytes and, at fixed intervals, compares the screen, the printer file and the disk with the
 * models. A check that does not hold goes through Fail, which stores the message and returns
 * false; that false is handed up to Run and ends the run. The exit code depends only on whether a
 * message was stored.
 */
#include "tools/soak/Soak.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace soak {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for a machine under load; a lost byte still ends the run.
constexpr sim::Millis Patience{10'000};

std::string MakeScratch() {
  // mkdtemp writes the name it finds over the six X, so the pattern has to be a writable string.
  // When it cannot make the directory the result is empty, which Start reports.
  std::string pattern = (std::filesystem::temp_directory_path() / "zebsoak-XXXXXX").string();
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

struct Weighted {
  int weight;
  const char* kind;
  bool (Soak::*run)();
};

}  // namespace

// Members are initialised in the order the class declares them, so options_ is ready when the seed
// is read from it; the parameter has been moved from by then.
Soak::Soak(Options options) : options_(std::move(options)), random_(options_.seed), scratch_(MakeScratch()) {
  drive_ = scratch_ + "/c";
  printerFile_ = scratch_ + "/printer.out";
}

Soak::~Soak() {
  std::error_code ignored;
  // After a failure the files stay, as the summary tells the user. The overload with an error code
  // keeps a file system error from being thrown out of the destructor.
  if (!scratch_.empty() && failure_.empty()) std::filesystem::remove_all(scratch_, ignored);
}

bool Soak::Fail(const std::string& what) {
  // Only the first failure is kept; a later one may just follow from it. The result is false in
  // either case, so a check can report and stop in one return statement.
  if (failure_.empty()) {
    std::ostringstream text;
    text << "seed " << options_.seed << ", command " << figures_.commands << " (" << lastCommand_ << "): " << what;
    // In the closing phase the program is expected to end, so its end is worth a line only before
    // that.
    if (lastCommand_ != "end" && tmux_.Ended()) text << "\nzebterm has ended: " << tmux_.Query("#{pane_dead_status} #{pane_dead_signal}");
    failure_ = text.str();
    figures_.failures = 1;
  }
  return false;
}

void Soak::Count(const char* kind) {
  // Counted before the command runs, so the number in a failure message includes the command that
  // failed.
  ++figures_.commands;
  ++figures_.byKind[kind];
  lastCommand_ = kind;
}

bool Soak::Start() {
  lastCommand_ = "start";
  if (scratch_.empty()) return Fail("no scratch directory");
  if (!e2e::Tmux::Available()) return Fail("tmux is not installed");
  if (!peer_.Ok()) return Fail(peer_.Line().Failure());
  std::error_code error;
  if (!std::filesystem::create_directory(drive_, error)) return Fail("cannot make " + drive_);
  // The peer's line has to exist before the program starts, because its path is handed over in the
  // environment.
  const e2e::Environment environment{{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"},
                                     {"ZEBTERM_COM1", peer_.SlavePath()}, {"ZEBTERM_LPT1", printerFile_}};
  if (!tmux_.Start({options_.zebterm}, environment, drive_)) return Fail("tmux does not start");
  if (!tmux_.WaitForText("<Taste> dr\u00fccken", Patience)) return Fail("no title screen");
  if (!tmux_.SendKeys({"Enter"})) return Fail("tmux takes no key");
  if (!peer_.AnswerHandshake(Patience)) return Fail("no handshake");
  if (!peer_.ClearScreen()) return Fail("line blocked");
  // The title screen was never in the model; clearing both sides gives them the same starting
  // point.
  screen_.ClearScreen();
  return CheckScreen();
}

bool Soak::Step() {
  static const Weighted mix[] = {
      {20, "text", &Soak::Text},          {6, "line end", &Soak::LineEnd},
      {6, "cursor", &Soak::Cursor},       {4, "dim/bright", &Soak::Intensity},
      {4, "clear", &Soak::Clear},         {1, "unknown code", &Soak::UnknownCode},
      {3, "screen size", &Soak::AskScreenSize}, {4, "key", &Soak::TypeKey},
      {2, "typed text", &Soak::TypeText}, {2, "key poll", &Soak::PollNothing},
      {1, "pending letter", &Soak::TakePendingLetter}, {28, "file", &Soak::FileCommand},
      {6, "print", &Soak::Print},         {1, "printer reopen", &Soak::ReopenPrinter},
      {2, "dialog", &Soak::Dialog},
  };
  static const int total = [] {
    int sum = 0;
    for (const Weighted& entry : mix) sum += entry.weight;
    return sum;
  }();
  // A bell blocks the terminal for 100 ms: rare, so the run stays busy.
  if (random_.Below(1000) == 0) {
    Count("bell");
    if (!Bell()) return false;
  } else {
    // The weights add up to 90, so pick runs from 0 to 89 and the loop cannot pass the end of the
    // table. For 27, text takes 20 and leaves 7, line end takes 6 and leaves 1, which is below the
    // 6 of cursor, so Cursor runs.
    int pick = static_cast<int>(random_.Below(static_cast<std::uint32_t>(total)));
    const Weighted* chosen = mix;
    while (pick >= chosen->weight) pick -= (chosen++)->weight;
    Count(chosen->kind);
    if (!(this->*chosen->run)()) return false;
  }
  // The command has already taken the replies it asked for, so whatever still waits here was sent
  // without a request.
  if (sim::Bytes unasked = peer_.Line().TakeWaiting(); !unasked.empty()) {
    return Fail(std::to_string(unasked.size()) + " bytes came unasked, the first " + std::to_string(unasked[0]));
  }
  // The dearer the check, the rarer it is; at every 1000th command all three run.
  if (figures_.commands % 50 == 0 && !CheckScreen()) return false;
  if (figures_.commands % 200 == 0 && !CheckPrinter()) return false;
  if (figures_.commands % 500 == 0 && !CheckFiles(false)) return false;
  return true;
}

bool Soak::Finish() {
  lastCommand_ = "end";
  if (!TakePendingLetter() || !CheckScreen() || !CheckPrinter() || !CheckFiles(true)) return false;
  // Fail looks for this very word, so it is set again just before the program is told to end.
  lastCommand_ = "end";
  if (!(random_.Percent(50) ? peer_.End() : peer_.Quit())) return Fail("line blocked");
  std::optional<int> code = tmux_.WaitForExit(Patience);
  // A timeout leaves code empty, and an empty optional differs from 0, so a program that keeps
  // running fails here too.
  if (code != 0) return Fail("zebterm did not end with 0: " + (code ? std::to_string(*code) : std::string("still running")));
  bool blank = tmux_.WaitUntil(
      [](const std::vector<std::string>& rows) {
        for (const std::string& row : rows) {
          if (!row.empty()) return false;
        }
        return true;
      },
      Patience);
  if (!blank) return Fail("the screen is not cleared at the end");
  if (sim::Bytes unasked = peer_.Unasked(200ms); !unasked.empty()) return Fail("bytes sent after the end");
  return true;
}

std::string Soak::Describe() const {
  std::ostringstream text;
  const Figures& f = figures_;
  text << "commands run: " << f.commands << "\n";
  for (const auto& [kind, count] : f.byKind) text << "  " << kind << ": " << count << "\n";
  text << "bytes sent: " << f.bytesSent << "\n"
       << "bytes received: " << f.bytesReceived << "\n"
       << "screen checks: " << f.screenChecks << "\n"
       << "key bytes checked: " << f.keyBytes << "\n"
       << "blocks written: " << f.blocksWritten << "\n"
       << "blocks read: " << f.blocksRead << "\n"
       << "status bytes checked: " << f.statusChecks << "\n"
       << "files checked on disk: " << f.fileChecks << "\n"
       << "printed bytes checked: " << f.printedBytes << "\n"
       << "dialog picks: " << f.dialogPicks << "\n"
       << "failures: " << f.failures << "\n";
  return text.str();
}

int Soak::Run() {
  const auto started = Clock::now();
  // The deadline is looked at only between commands, so a command that is waiting for a reply can
  // carry the run past it.
  const auto deadline = started + std::chrono::seconds(options_.seconds);
  bool ok = Start();
  while (ok && Clock::now() < deadline) ok = Step();
  // The result can be dropped: Fail has stored the reason in failure_, which decides the output
  // stream and the exit code below.
  if (ok) Finish();
  figures_.bytesSent = peer_.Line().BytesSent();
  figures_.bytesReceived = peer_.Line().BytesReceived();
  const auto took = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started).count();
  std::ostringstream summary;
  summary << "zebsoak: seed " << options_.seed << ", " << took << " s\n" << Describe();
  if (!failure_.empty()) {
    summary << "FAILED: " << failure_ << "\n"
            << "scratch directory kept: " << scratch_ << "\n";
  }
  std::fputs(summary.str().c_str(), failure_.empty() ? stdout : stderr);
  if (!options_.report.empty()) std::ofstream(options_.report) << summary.str();
  return failure_.empty() ? 0 : 1;
}

}  // namespace soak
