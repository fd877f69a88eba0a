// The file dialog part of the soak run: the letter of a file the model
// knows at that place in the sorted list (after the page turns it needs),
// sometimes by a cursor or function key that stands for the letter, or ESC;
// the counted string checked.
#include "common/Cp437.h"
#include "tools/soak/Soak.h"

namespace soak {

using common::Cp437ToUtf8;

namespace {

constexpr sim::Millis Patience{10'000};
constexpr std::size_t PageSize = 26;

// The key that picks this letter: the letter in either case, or an
// extended key whose scan code is the letter's code.
std::string KeyFor(char letter, Random& random) {
  if (random.Percent(20)) {
    if (letter == 'H') return "Up";
    if (letter == 'P') return "Down";
    if (letter == 'A') return "F7";
    if (letter == 'K') return "Left";
    if (letter == 'M') return "Right";
  }
  return std::string(1, random.Percent(50) ? letter : static_cast<char>(letter - 'A' + 'a'));
}

}  // namespace

// Page 0 of the file list, two columns of 13 in rows 10 to 22.
bool Soak::ShowsDialogPage(const std::vector<std::string>& names) {
  std::vector<std::string> rows(13);
  for (std::size_t cell = 0; cell < PageSize && cell < names.size(); ++cell) {
    std::string entry = std::string("<") + static_cast<char>('A' + cell) + ">    " + names[cell];
    std::string& row = rows[cell % 13];
    if (cell >= 13) row.resize(40, ' ');  // one byte a column while the rows are CP437
    row += entry;
  }
  for (std::string& row : rows) row = Cp437ToUtf8(row);
  auto shows = [&](const std::vector<std::string>& shown) {
    if (shown.size() < 22 || shown[0] != "                       Auswahl von Dateien") return false;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      if (shown[9 + row] != rows[row]) return false;
    }
    return true;
  };
  if (tmux_.WaitUntil(shows, Patience)) return true;
  std::string picture;
  for (const std::string& row : tmux_.Rows()) picture += "\n|" + row;
  picture += "\nexpected in rows 10 to 22:";
  for (const std::string& row : rows) picture += "\n|" + row;
  return Fail("the dialog does not list the files of the model:" + picture);
}

bool Soak::Dialog() {
  const std::vector<std::string> names = files_.SortedNames();
  if (!peer_.BeginSelectFile(Patience)) return Fail("SelectFile did not send its 1");
  if (!ShowsDialogPage(names)) return false;
  std::vector<std::string> keys;
  std::string expected;
  if (names.empty() || random_.Percent(15)) {
    keys.push_back("Escape");
    lastCommand_ = "dialog ESC";
  } else {
    if (random_.Percent(10)) keys.insert(keys.end(), {":", random_.Percent(50) ? "c" : "C"});  // the same drive again
    const std::size_t index = random_.Below(static_cast<std::uint32_t>(names.size()));
    for (std::size_t page = 0; page < index / PageSize; ++page) keys.push_back("Space");
    keys.push_back(KeyFor(static_cast<char>('A' + index % PageSize), random_));
    expected = "C:\\" + names[index];
    lastCommand_ = "dialog pick " + Cp437ToUtf8(names[index]) + " by " + keys.back();
  }
  // One key per call, so that tmux never reads a letter after Escape as Alt.
  for (const std::string& key : keys) {
    if (!tmux_.SendKeys({key})) return Fail("tmux takes no key");
  }
  std::optional<std::string> path = peer_.FinishSelectFile(Patience);
  if (!path) return Fail("no counted string from the dialog");
  if (*path != expected) return Fail("the dialog sent \"" + Cp437ToUtf8(*path) + "\", expected \"" + Cp437ToUtf8(expected) + "\"");
  ++figures_.dialogPicks;
  // The dialog's picture stays; the model starts from a clear screen again.
  screen_.ClearScreen();
  return peer_.ClearScreen() || Fail("line blocked");
}

}  // namespace soak
