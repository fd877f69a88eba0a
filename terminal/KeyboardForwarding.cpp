/*
 * Answers the remote system's key polls and key requests from the console. A plain key goes out as
 * its own byte, while an extended key is translated by scan code. Some translations need two
 * requests: the first gets DC1 and marks a letter in pending_, the next gets that letter before
 * any new key is read.
 */
#include "terminal/KeyboardForwarding.h"

#include "common/ControlCodes.h"
#include "serial/SerialLink.h"
#include "terminal/Console.h"

namespace terminal {

using common::ascii::Dc1;

namespace {

// In the order in which a request looks for them.
constexpr std::array<std::uint8_t, 7> PendingLetters = {'S', 'D', 'E', 'X', 'P', 'R', 'C'};
// These index both PendingLetters and pending_, so they must follow the order of the letters
// above.
constexpr int LetterS = 0, LetterD = 1, LetterE = 2, LetterX = 3, LetterP = 4, LetterR = 5, LetterC = 6;

struct ScanRow {
  std::uint8_t scanCode;
  std::uint8_t sent;
  int pendingLetter;
};

// Home, 0x47, sends DC1 and leaves 'S' for the next request; -1 means that nothing follows the
// sent byte.
constexpr std::array<ScanRow, 16> ScanTable = {{
    {0x0F, 0x0A, -1},       // Shift+Tab
    {0x47, Dc1, LetterS},   // Home
    {0x48, 0x05, -1},       // Up
    {0x49, 0x12, -1},       // PgUp
    {0x4B, 0x13, -1},       // Left
    {0x4C, Dc1, LetterP},   // keypad centre
    {0x4D, 0x04, -1},       // Right
    {0x4F, Dc1, LetterD},   // End
    {0x50, 0x18, -1},       // Down
    {0x51, 0x03, -1},       // PgDn
    {0x52, 0x16, -1},       // Ins
    {0x53, 0x07, -1},       // Del
    {0x75, Dc1, LetterX},   // Ctrl+End
    {0x76, Dc1, LetterC},   // Ctrl+PgDn
    {0x77, Dc1, LetterE},   // Ctrl+Home
    {0x84, Dc1, LetterR},   // Ctrl+PgUp
}};

}  // namespace

KeyboardForwarding::KeyboardForwarding(serial::SerialLink& link, Console& console)
    : link_(link), console_(console) {}

void KeyboardForwarding::ClearPendingLetters() { pending_.fill(false); }

void KeyboardForwarding::AnswerKeyPoll() { link_.SendByte(console_.KeyPressed() ? 1 : 0); }

KeyboardForwarding::Translation KeyboardForwarding::Translate(std::uint8_t scanCode) {
  for (const ScanRow& row : ScanTable) {
    if (row.scanCode == scanCode) return {row.sent, row.pendingLetter};
  }
  // A scan code without a row goes out unchanged.
  return {scanCode, -1};
}

void KeyboardForwarding::AnswerKeyRequest() {
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i]) {
      pending_[i] = false;
      link_.SendByte(PendingLetters[i]);
      return;
    }
  }
  std::uint8_t key = console_.ReadKey();
  // ReadKey returns 0 for a stop as well as for an extended key; this check keeps a stop from
  // being taken for a key.
  if (link_.Stopped()) return;
  if (key != 0) {
    link_.SendByte(key);
    return;
  }
  // The 0 announced an extended key, so this second read fetches the saved scan code without
  // waiting for another key.
  Translation translation = Translate(console_.ReadKey());
  if (translation.pendingLetter >= 0) pending_[translation.pendingLetter] = true;
  link_.SendByte(translation.sent);
}

}  // namespace terminal
