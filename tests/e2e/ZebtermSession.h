#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/NeededProgram.h"
#include "tools/tmux/ScratchDirectory.h"
#include "tools/tmux/Tmux.h"
#include "tools/sim/RemotePeer.h"

namespace e2e {

using namespace std::chrono_literals;

// Waits on the screen and on the line: long enough for a loaded machine,
// short enough that a fault fails the test rather than hanging it.
inline constexpr Millis Patience{5000};

inline const std::string TitlePrompt = "Wenn bereit, <Taste> dr\u00fccken";

// zebterm in a real terminal (tmux, 80x25), its serial ports on a pty whose
// other end this test plays as the remote system. zebterm starts in a
// scratch directory (its drive C) and prints into a file there.
class ZebtermSession : public ::testing::Test {
 protected:
  ZebtermSession() = default;
  // The remote system behind a modelled USB adapter; the test adds the
  // adapter's environment to moreEnvironment.
  explicit ZebtermSession(const sim::AdapterModel& adapter) : peer(adapter) {}

  void SetUp() override {
    ASSERT_TRUE(Runnable("zebterm", ZEBTERM_PATH));
    ASSERT_TRUE(Tmux::Available()) << NoTmux;
    ASSERT_TRUE(peer.Ok()) << peer.Line().Failure();
    ASSERT_FALSE(scratch.Path().empty());
  }

  Environment ZebtermEnvironment() const {
    Environment environment{{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"},
                            {"ZEBTERM_LPT1", printerSetting.empty() ? scratch.Path() + "/printer.out" : printerSetting}};
    for (const char* port : {"ZEBTERM_COM1", "ZEBTERM_COM2", "ZEBTERM_COM3", "ZEBTERM_COM4"}) {
      environment.emplace_back(port, peer.SlavePath());
    }
    environment.insert(environment.end(), moreEnvironment.begin(), moreEnvironment.end());
    return environment;
  }

  // zebterm with these parameters, up to its title screen.
  void StartZebterm(const std::vector<std::string>& parameters = {}) {
    std::vector<std::string> argv{ZEBTERM_PATH};
    argv.insert(argv.end(), parameters.begin(), parameters.end());
    ASSERT_TRUE(tmux.Start(argv, ZebtermEnvironment(), scratch.Path()));
    ASSERT_TRUE(tmux.WaitForText(TitlePrompt, Patience)) << Picture();
  }

  // Past the title screen and through the handshake, with a clear screen.
  void Connect() {
    ASSERT_NO_FATAL_FAILURE(StartZebterm());
    ASSERT_TRUE(tmux.SendKeys({"Enter"}));
    ASSERT_TRUE(peer.AnswerHandshake(Patience));
    ASSERT_TRUE(peer.ClearScreen());
    ASSERT_TRUE(tmux.WaitUntil([](const auto& rows) { return Blank(rows); }, Patience)) << Picture();
  }

  // Waits until the rows named show these texts (row 1 is the top); every
  // other row must be blank when othersBlank is set.
  ::testing::AssertionResult ShowsRows(const std::map<int, std::string>& expected, bool othersBlank = true) {
    bool matched = tmux.WaitUntil(
        [&](const std::vector<std::string>& rows) {
          for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
            auto wanted = expected.find(row);
            const std::string& shown = rows[static_cast<std::size_t>(row - 1)];
            if (wanted != expected.end() ? shown != wanted->second : othersBlank && !shown.empty()) return false;
          }
          return true;
        },
        Patience);
    if (matched) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "expected:\n";
    for (const auto& [row, text] : expected) failure << row << "|" << text << "\n";
    return failure << Picture();
  }

  static bool Blank(const std::vector<std::string>& rows) {
    for (const std::string& row : rows) {
      if (!row.empty()) return false;
    }
    return true;
  }

  std::string Picture() {
    std::string picture = "screen:\n";
    int number = 0;
    for (const std::string& row : tmux.Rows()) picture += std::to_string(++number) + "|" + row + "\n";
    return picture;
  }

  ScratchDirectory scratch;
  // Host settings of the test's own (drives, trace), set before zebterm starts.
  Environment moreEnvironment;
  // ZEBTERM_LPT1 for zebterm; empty for printer.out in the scratch directory.
  std::string printerSetting;
  sim::RemotePeer peer;
  Tmux tmux;
};

}  // namespace e2e
