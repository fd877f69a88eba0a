#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/sim/RemotePeer.h"
#include "tools/soak/FileModel.h"
#include "tools/soak/Random.h"
#include "tools/soak/ScreenModel.h"
#include "tools/tmux/Tmux.h"

namespace soak {

struct Options {
  int seconds = 60;
  std::uint64_t seed = 1;
  std::string report;   // a file for the figures; none when empty
  std::string zebterm;  // the program under test
};

// What the run did, for its closing lines.
struct Figures {
  std::uint64_t commands = 0;
  std::map<std::string, std::uint64_t> byKind;
  std::uint64_t bytesSent = 0;
  std::uint64_t bytesReceived = 0;
  std::uint64_t screenChecks = 0;
  std::uint64_t keyBytes = 0;
  std::uint64_t blocksWritten = 0;
  std::uint64_t blocksRead = 0;
  std::uint64_t statusChecks = 0;
  std::uint64_t fileChecks = 0;
  std::uint64_t printedBytes = 0;
  std::uint64_t dialogPicks = 0;
  std::uint64_t failures = 0;
};

// zebterm in a tmux pane of its own, driven over its serial line by a
// seeded random mix of everything the remote system can say, each reply,
// the picture, the files of drive C and the printer file checked against
// models. The first difference ends the run.
class Soak {
 public:
  explicit Soak(Options options);
  ~Soak();
  Soak(const Soak&) = delete;
  Soak& operator=(const Soak&) = delete;

  // 0 when the run ended without a difference, 1 otherwise.
  int Run();
  const Figures& Result() const { return figures_; }

 private:
  bool Start();
  bool Step();
  bool Finish();
  bool Fail(const std::string& what);
  void Count(const char* kind);
  std::string Describe() const;

  // The screen.
  bool Text();
  bool LineEnd();
  bool Cursor();
  bool Intensity();
  bool Clear();
  bool UnknownCode();
  bool Bell();
  bool AskScreenSize();
  bool CheckScreen();
  std::string ScreenDifference(const std::vector<std::string>& shown);
  std::string BrightDifference();

  // The keyboard.
  bool TypeKey();
  bool TypeText();
  bool TakeKeys(std::size_t count);
  bool PollNothing();
  bool TakePendingLetter();
  bool WaitForPoll();

  // Files.
  bool FileCommand();
  bool CreateOrOpen();
  bool OpenWhatIsMissing();
  bool WriteBlock();
  bool ReadBlock();
  bool CloseOrErase();
  bool ExpectStatus(std::uint8_t expected, const std::string& command);
  bool CheckWrittenBlock(const std::string& name, std::uint16_t block);
  // Every file is compared whole at the end; on the way only those written since the last check.
  bool CheckFiles(bool all);
  int PickSlot(bool open);
  std::uint16_t PickBlock();
  std::string HostPath(const std::string& name) const;

  // The printer.
  bool Print();
  bool ReopenPrinter();
  bool CheckPrinter();

  // The file dialog.
  bool Dialog();
  bool ShowsDialogPage(const std::vector<std::string>& names);

  Options options_;
  Random random_;
  Figures figures_;
  std::string scratch_;
  std::string drive_;
  std::string printerFile_;
  sim::RemotePeer peer_;
  e2e::Tmux tmux_;
  ScreenModel screen_;
  FileModel files_;
  std::set<std::string> written_;  // files changed since the last check of their content
  std::vector<std::uint8_t> printed_;
  std::deque<std::uint8_t> pendingKeys_;  // bytes a key gave that the remote system has not taken yet
  std::uint8_t status_ = 0;
  std::string lastCommand_;
  std::string failure_;
};

}  // namespace soak
