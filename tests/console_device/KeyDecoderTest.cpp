/*
 * Checks how bytes from a terminal become the keys of a PC keyboard. Each test hands DecodeKey the
 * front of an input stream and looks at three things: the kind of result, the number of bytes used
 * up, and the key or modifier change itself. The sequences come from fixed tables, from the
 * terminfo entries installed on the machine, and from kitty's keyboard protocol. The length
 * matters as much as the key, because a caller that goes on after it would take leftover bytes for
 * typing.
 */
#include "platform/linux/KeyDecoder.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>

#include "platform/Uart8250.h"

#include <string>
#include <vector>

namespace {

using platform::BiosKey;
using platform::linux_host::DecodedKey;
using platform::linux_host::DecodeKey;

// With complete set, nothing more will come and the decoder has to settle on a result; without it,
// an unfinished sequence may be left waiting. A std::string carries its own length, so the NUL
// byte of Ctrl+Space gets through.
DecodedKey Decode(const std::string& bytes, bool complete = true) {
  return DecodeKey(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), complete);
}

struct Case {
  const char* name;
  std::string bytes;
  BiosKey key;
};

// An extended key has character 0 and is known by its scan code alone: Home is {0, 0x47}.
BiosKey Extended(std::uint8_t scan) { return {0, scan}; }
// The scan code is expected to be 0 here, so a plain a is {0x61, 0} and not the pair a real BIOS
// would return.
BiosKey Plain(std::uint8_t character) { return {character, 0}; }

// What xterm, tmux, rxvt and the Linux console send, in normal and application mode.
const std::vector<Case> Sequences = {
    {"Home xterm", "\x1b[H", Extended(0x47)},       {"Home app", "\x1bOH", Extended(0x47)},
    {"Home tmux", "\x1b[1~", Extended(0x47)},       {"Home rxvt", "\x1b[7~", Extended(0x47)},
    {"End xterm", "\x1b[F", Extended(0x4F)},        {"End app", "\x1bOF", Extended(0x4F)},
    {"End tmux", "\x1b[4~", Extended(0x4F)},        {"Up", "\x1b[A", Extended(0x48)},
    {"Up app", "\x1bOA", Extended(0x48)},           {"Down", "\x1b[B", Extended(0x50)},
    {"Right", "\x1b[C", Extended(0x4D)},            {"Left", "\x1b[D", Extended(0x4B)},
    {"PgUp", "\x1b[5~", Extended(0x49)},            {"PgDn", "\x1b[6~", Extended(0x51)},
    {"Ins", "\x1b[2~", Extended(0x52)},             {"Del", "\x1b[3~", Extended(0x53)},
    {"keypad centre xterm", "\x1b[E", Extended(0x4C)}, {"keypad centre app", "\x1bOE", Extended(0x4C)},
    {"keypad centre linux", "\x1b[G", Extended(0x4C)}, {"Ctrl+Home", "\x1b[1;5H", Extended(0x77)},
    {"Ctrl+End", "\x1b[1;5F", Extended(0x75)},      {"Ctrl+PgUp", "\x1b[5;5~", Extended(0x84)},
    {"Ctrl+PgDn", "\x1b[6;5~", Extended(0x76)},     {"Ctrl+Left", "\x1b[1;5D", Extended(0x73)},
    {"Ctrl+Right", "\x1b[1;5C", Extended(0x74)},    {"Ctrl+Up", "\x1b[1;5A", Extended(0x8D)},
    {"Ctrl+Del", "\x1b[3;5~", Extended(0x93)},      {"Alt+Home", "\x1b[1;3H", Extended(0x97)},
    {"Shift+Home", "\x1b[1;2H", Extended(0x47)},    {"Ctrl+Home rxvt", "\x1b[7^", Extended(0x77)},
    {"Ctrl+PgUp rxvt", "\x1b[5^", Extended(0x84)},  {"Shift+End rxvt", "\x1b[8$", Extended(0x4F)},
    {"Shift+Tab", "\x1b[Z", Extended(0x0F)},        {"F1", "\x1bOP", Extended(0x3B)},
    {"F4", "\x1bOS", Extended(0x3E)},               {"F1 vt220", "\x1b[11~", Extended(0x3B)},
    {"F1 linux", "\x1b[[A", Extended(0x3B)},        {"F5 linux", "\x1b[[E", Extended(0x3F)},
    {"F5", "\x1b[15~", Extended(0x3F)},             {"F6", "\x1b[17~", Extended(0x40)},
    {"F10", "\x1b[21~", Extended(0x44)},            {"F11", "\x1b[23~", Extended(0x85)},
    {"F12", "\x1b[24~", Extended(0x86)},            {"Shift+F1", "\x1b[1;2P", Extended(0x54)},
    {"Shift+F10", "\x1b[21;2~", Extended(0x5D)},    {"Shift+F12", "\x1b[24;2~", Extended(0x88)},
    {"Ctrl+F1", "\x1b[1;5P", Extended(0x5E)},       {"Ctrl+F11", "\x1b[23;5~", Extended(0x89)},
    {"Alt+F1", "\x1b[1;3P", Extended(0x68)},        {"Alt+F12", "\x1b[24;3~", Extended(0x8C)},
    {"Ctrl+F1 old xterm", "\x1bO5P", Extended(0x5E)}, {"Alt+a", "\x1b" "a", Extended(0x1E)},
    {"Alt+q", "\x1bq", Extended(0x10)},             {"Alt+m", "\x1bm", Extended(0x32)},
    {"Alt+Shift+Z", "\x1bZ", Extended(0x2C)},       {"Alt+1", "\x1b" "1", Extended(0x78)},
    {"Alt+0", "\x1b" "0", Extended(0x81)},          {"Alt+Backspace", "\x1b\x7f", Extended(0x0E)},      {"Shift+Tab linux", "\x1b\t", Extended(0x0F)},
    {"Shift+F3 linux", "\x1b[25~", Extended(0x56)},  {"Ctrl+F1 rxvt", "\x1b[11^", Extended(0x5E)},
    {"Ctrl+Left rxvt", "\x1bOd", Extended(0x73)},    {"Shift+Up rxvt", "\x1b[a", Extended(0x48)},
    {"Alt+a CSI u", "\x1b[97;3u", Extended(0x1E)},  {"Ctrl+a CSI u", "\x1b[97;5u", Plain(0x01)},
    {"Alt+x modifyOtherKeys", "\x1b[27;3;120~", Extended(0x2D)},
    {"Enter", "\r", Plain(0x0D)},                   {"keypad Enter app", "\x1bOM", Plain(0x0D)},
    {"Tab", "\t", Plain(0x09)},                     {"Backspace DEL", "\x7f", Plain(0x08)},
    {"Backspace BS", "\b", Plain(0x08)},            {"Ctrl+A", "\x01", Plain(0x01)},
    {"Ctrl+C", "\x03", Plain(0x03)},                {"Ctrl+Z", "\x1a", Plain(0x1A)},
    {"Ctrl+Space", std::string(1, '\0'), Extended(0x03)},
    {"a", "a", Plain('a')},                         {"a umlaut", "\xc3\xa4", Plain(0x84)},
    {"sharp s", "\xc3\x9f", Plain(0xE1)},           {"U umlaut", "\xc3\x9c", Plain(0x9A)},
    {"box line", "\xe2\x94\x82", Plain(0xB3)},      {"lone Esc", "\x1b", Plain(0x1B)},
};

// Ctrl+Home shows the scheme: in ESC [ 1 ; 5 H the 5 is one more than the modifier value 4 for
// Ctrl, H names the key, and the result is scan code 0x77 with all six bytes used. Shift arrives
// as 2 and Alt as 3 in the same place.
TEST(KeyDecoder, DecodesTheSequencesTerminalsSend) {
  for (const Case& c : Sequences) {
    DecodedKey decoded = Decode(c.bytes);
    EXPECT_EQ(decoded.kind, DecodedKey::Kind::Key) << c.name;
    EXPECT_EQ(decoded.length, c.bytes.size()) << c.name;
    // The casts print numbers; an eight-bit value would go to the stream as a character.
    EXPECT_EQ(decoded.key, c.key) << c.name << ": " << int(decoded.key.character) << "/" << int(decoded.key.scanCode);
  }
}

TEST(KeyDecoder, WaitsForTheRestOfASequenceUntilToldNothingMoreComes) {
  // Besides unfinished escape sequences there are unfinished UTF-8 characters: \xc3 lacks one
  // byte, \xe2\x94 lacks the third of three.
  for (std::string start : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[[", "\xc3", "\xe2\x94"}) {
    EXPECT_EQ(Decode(start, false).kind, DecodedKey::Kind::Incomplete) << start;
  }
  // The same two bytes that had to wait above become a key once nothing can follow them.
  EXPECT_EQ(Decode("\x1b[", true).key, Extended(0x1A));  // Alt+[
  DecodedKey cutOff = Decode("\x1b[1;5", true);
  // Five bytes that cannot be completed are dropped together, so that 1;5 does not turn up as
  // typed text.
  EXPECT_EQ(cutOff.kind, DecodedKey::Kind::Skip);
  EXPECT_EQ(cutOff.length, 5u);
}

TEST(KeyDecoder, TakesOneKeyOffTheFrontOfSeveral) {
  // The second Esc settles the first as a key of its own even though more input may follow. One
  // byte is used, and the arrow sequence is left intact for the next call.
  DecodedKey first = Decode("\x1b\x1b[A", false);  // Esc, then Up
  EXPECT_EQ(first.key, Plain(0x1B));
  EXPECT_EQ(first.length, 1u);
  // The tilde ends the sequence after four bytes, so the x behind it stays for the next call.
  DecodedKey home = Decode("\x1b[1~x", false);
  EXPECT_EQ(home.key, Extended(0x47));
  EXPECT_EQ(home.length, 4u);
}

// Skip means that the bytes are used up without giving a key. The length has to cover the whole
// report or character: if only the first three of the nine bytes of the mouse report went, 0;3;4M
// would appear as typing.
TEST(KeyDecoder, DropsWhatIsNoPcKeyWhole) {
  struct Dropped {
    const char* name;
    std::string bytes;
  };
  for (const Dropped& d : std::vector<Dropped>{{"euro sign", "\xe2\x82\xac"},
                                               {"emoji", "\xf0\x9f\x98\x80"},
                                               {"focus report", "\x1b[I"},
                                               {"mouse report", "\x1b[<0;3;4M"},
                                               {"unknown tilde key", "\x1b[99~"},
                                               {"stray continuation byte", "\x80"}}) {
    DecodedKey decoded = Decode(d.bytes);
    EXPECT_EQ(decoded.kind, DecodedKey::Kind::Skip) << d.name;
    EXPECT_EQ(decoded.length, d.bytes.size()) << d.name;
  }
  // These 102 bytes have no final letter. Although more may come, the decoder has to give up
  // instead of answering Incomplete, or endless digits would keep the input waiting. How much it
  // drops is left open, but it must be more than nothing so that the caller moves on.
  DecodedKey runaway = Decode("\x1b[" + std::string(100, '1'), false);
  EXPECT_EQ(runaway.kind, DecodedKey::Kind::Skip);
  EXPECT_GT(runaway.length, 0u);
}

// Every key that the terminfo entries describe decodes, in the form the entry gives.
struct Capability {
  const char* name;
  BiosKey key;
};

// In these names a final 5 stands for Ctrl and a final 3 for Alt: kHOM5 gives 0x77, kHOM3 gives
// 0x97. The capital names without a digit, such as kLFT, are the shifted keys and give the same
// scan code as the unshifted ones.
const std::vector<Capability> KeyCapabilities = {
    {"khome", Extended(0x47)}, {"kend", Extended(0x4F)},  {"kpp", Extended(0x49)},    {"knp", Extended(0x51)},
    {"kich1", Extended(0x52)}, {"kdch1", Extended(0x53)}, {"kcuu1", Extended(0x48)},  {"kcud1", Extended(0x50)},
    {"kcub1", Extended(0x4B)}, {"kcuf1", Extended(0x4D)}, {"kcbt", Extended(0x0F)},   {"kb2", Extended(0x4C)},
    {"kbeg", Extended(0x4C)},  {"kp5", Extended(0x4C)},   {"kbs", Plain(0x08)},       {"kent", Plain(0x0D)},
    {"kHOM5", Extended(0x77)}, {"kEND5", Extended(0x75)}, {"kPRV5", Extended(0x84)},  {"kNXT5", Extended(0x76)},
    {"kLFT5", Extended(0x73)}, {"kRIT5", Extended(0x74)}, {"kUP5", Extended(0x8D)},   {"kDN5", Extended(0x91)},
    {"kIC5", Extended(0x92)},  {"kDC5", Extended(0x93)},  {"kHOM3", Extended(0x97)},  {"kEND3", Extended(0x9F)},
    {"kf1", Extended(0x3B)},   {"kf2", Extended(0x3C)},   {"kf3", Extended(0x3D)},    {"kf4", Extended(0x3E)},
    {"kf5", Extended(0x3F)},   {"kf6", Extended(0x40)},   {"kf7", Extended(0x41)},    {"kf8", Extended(0x42)},
    {"kf9", Extended(0x43)},   {"kf10", Extended(0x44)},  {"kf11", Extended(0x85)},   {"kf12", Extended(0x86)},
    {"kLFT", Extended(0x4B)},  {"kRIT", Extended(0x4D)},  {"kHOM", Extended(0x47)},   {"kEND", Extended(0x4F)},
};

// xterm and its followers count Shift+F1 as F13, Ctrl+F1 as F25, Alt+F1 as F49.
const std::vector<Capability> XtermFunctionKeys = {
    {"kf13", Extended(0x54)}, {"kf22", Extended(0x5D)}, {"kf23", Extended(0x87)}, {"kf24", Extended(0x88)},
    {"kf25", Extended(0x5E)}, {"kf34", Extended(0x67)}, {"kf35", Extended(0x89)}, {"kf36", Extended(0x8A)},
    {"kf49", Extended(0x68)}, {"kf58", Extended(0x71)}, {"kf59", Extended(0x8B)}, {"kf60", Extended(0x8C)},
};

// The Linux console and rxvt give Shift+F1 as F11; their F13 is Shift+F3.
const std::vector<Capability> VtFunctionKeys = {
    {"kf13", Extended(0x56)}, {"kf14", Extended(0x57)}, {"kf15", Extended(0x58)}, {"kf20", Extended(0x5D)},
};

class TerminfoKeys : public testing::TestWithParam<const char*> {};

TEST_P(TerminfoKeys, EveryDescribedKeyDecodes) {
  int error = 0;
  // Has to come before setupterm, so that names outside the standard set, such as kHOM5, are
  // available from the entry.
  use_extended_names(TRUE);
  // Because an error pointer is passed, a missing entry comes back as a result instead of ending
  // the process, and the test is skipped.
  if (setupterm(GetParam(), -1, &error) != OK) GTEST_SKIP() << "no terminfo entry " << GetParam();
  std::string missing;
  std::string term = GetParam();
  std::vector<Capability> capabilities = KeyCapabilities;
  // The same name means different keys: kf13 is Shift+F1 (0x54) in one list and Shift+F3 (0x56) in
  // the other. linux must match exactly, rxvt only at the start, so rxvt-unicode takes the second
  // list while the tmux and screen entries take the xterm one.
  const auto& functionKeys = term == "linux" || term.rfind("rxvt", 0) == 0 ? VtFunctionKeys : XtermFunctionKeys;
  capabilities.insert(capabilities.end(), functionKeys.begin(), functionKeys.end());
  for (const Capability& capability : capabilities) {
    const char* value = tigetstr(capability.name);
    // tigetstr returns null for a capability the entry lacks and -1 for a name that is no string
    // capability. Both must be caught before the pointer is read as text; they are noted and do
    // not fail the test.
    if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) {
      missing += std::string(" ") + capability.name;
      continue;
    }
    DecodedKey decoded = Decode(value);
    EXPECT_EQ(decoded.kind, DecodedKey::Kind::Key) << capability.name;
    EXPECT_EQ(decoded.length, std::string(value).size()) << capability.name;
    EXPECT_EQ(decoded.key, capability.key) << capability.name;
  }
  // Frees the entry before the next parameter loads its own. The strings from tigetstr belong to
  // it, so this has to follow the loop.
  del_curterm(cur_term);
  // Puts the gaps into the test report, where they show how much of the table this entry really
  // exercised.
  RecordProperty("missing", missing);
  std::printf("%s offers no%s\n", GetParam(), missing.c_str());
}

std::string TermName(const testing::TestParamInfo<const char*>& term) {
  std::string name = term.param;
  // googletest accepts only letters, digits and underscores here, so xterm-256color becomes
  // xterm_256color. The cast is needed because isalnum is undefined for negative values.
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminfoKeys,
                         testing::Values("xterm-256color", "tmux-256color", "screen-256color", "linux", "rxvt-unicode"),
                         TermName);

}  // namespace

namespace {

// kitty's keyboard protocol with disambiguation, event types, every key as a
// code and the associated text: the keys the PC keyboard's table needs.
TEST(KittyKeys, DecodeAsThePcKeyboardGivesThem) {
  // The fields are key code, modifiers with an optional event after a colon, and text. In ESC [ 97
  // ; 2 ; 65 u the code is that of a, 2 is Shift, and the text 65 makes the result A. Without text
  // the code itself is the character, and an empty modifier field means none. Event 2 is a repeat
  // and counts as another key press. Codes and text are Unicode, so 252 has to come out as 0x81.
  const std::vector<Case> kitty = {
      {"a with its text", "\x1b[97;;97u", Plain('a')},
      {"a without text", "\x1b[97u", Plain('a')},
      {"Shift+a: the text is A", "\x1b[97;2;65u", Plain('A')},
      {"u umlaut", "\x1b[252;;252u", Plain(0x81)},
      {"sharp s", "\x1b[223;;223u", Plain(0xE1)},
      {"Enter", "\x1b[13u", Plain(0x0D)},
      {"Escape", "\x1b[27u", Plain(0x1B)},
      {"Tab", "\x1b[9u", Plain(0x09)},
      {"Backspace", "\x1b[127u", Plain(0x08)},
      {"Shift+Tab", "\x1b[9;2u", Extended(0x0F)},
      {"Ctrl+a", "\x1b[97;5u", Plain(0x01)},
      {"Alt+x", "\x1b[120;3u", Extended(0x2D)},
      {"Alt+Shift+a", "\x1b[97;4;65u", Extended(0x1E)},
      {"a repeated", "\x1b[97;1:2;97u", Plain('a')},
      {"keypad 5 without NumLock", "\x1b[57427u", Extended(0x4C)},
      {"keypad 5 with NumLock", "\x1b[57404;;53u", Plain('5')},
      {"keypad Enter", "\x1b[57414u", Plain(0x0D)},
      {"keypad Home", "\x1b[57423u", Extended(0x47)},
      {"Home", "\x1b[H", Extended(0x47)},
      {"Home pressed", "\x1b[1;1:1H", Extended(0x47)},
      {"Ctrl+Home", "\x1b[1;5H", Extended(0x77)},
      {"Ctrl+End", "\x1b[1;5F", Extended(0x75)},
      {"Ctrl+PgUp", "\x1b[5;5~", Extended(0x84)},
      {"Ctrl+PgDn", "\x1b[6;5~", Extended(0x76)},
      {"Ctrl+PgDn repeated", "\x1b[6;5:2~", Extended(0x76)},
      {"F1", "\x1b[P", Extended(0x3B)},
      {"F2", "\x1b[Q", Extended(0x3C)},
      {"F3", "\x1b[13~", Extended(0x3D)},
      {"F4", "\x1b[S", Extended(0x3E)},
      {"F5", "\x1b[15~", Extended(0x3F)},
      {"F10", "\x1b[21~", Extended(0x44)},
      {"Shift+F1", "\x1b[1;2P", Extended(0x54)},
  };
  for (const Case& c : kitty) {
    DecodedKey decoded = Decode(c.bytes);
    EXPECT_EQ(decoded.kind, DecodedKey::Kind::Key) << c.name;
    // Fields that do not affect the key, such as the event in 1:1H, still have to be counted.
    EXPECT_EQ(decoded.length, c.bytes.size()) << c.name;
    EXPECT_EQ(decoded.key, c.key) << c.name << ": " << int(decoded.key.character) << "/" << int(decoded.key.scanCode);
  }
}

TEST(KittyKeys, ShiftAndCtrlGoingDownAndUpAreNoKeys) {
  using namespace platform::uart8250;
  struct Change {
    const char* bytes;
    std::uint8_t bit;
    // Both Ctrl keys share the bit ShiftCtrl, so this flag alone tells them apart. The two Shift
    // keys have separate bits, and the flag stays false for them.
    bool right;
    // Event 3 is a release; event 1 or no event at all is a press.
    bool pressed;
  };
  for (const Change& c : std::vector<Change>{{"\x1b[57441;2u", ShiftLeft, false, true},
                                             {"\x1b[57441;1:3u", ShiftLeft, false, false},
                                             {"\x1b[57447;2u", ShiftRight, false, true},
                                             {"\x1b[57447;1:3u", ShiftRight, false, false},
                                             {"\x1b[57442;5u", ShiftCtrl, false, true},
                                             {"\x1b[57448;5:1u", ShiftCtrl, true, true},
                                             {"\x1b[57448;1:3u", ShiftCtrl, true, false}}) {
    DecodedKey decoded = Decode(c.bytes);
    // The message starts after the Esc byte, so that a failure prints readable text instead of
    // sending the sequence to the terminal.
    EXPECT_EQ(decoded.kind, DecodedKey::Kind::Modifier) << c.bytes + 1;
    EXPECT_EQ(decoded.length, std::string(c.bytes).size()) << c.bytes + 1;
    EXPECT_EQ(decoded.shiftBit, c.bit) << c.bytes + 1;
    EXPECT_EQ(decoded.rightCtrl, c.right) << c.bytes + 1;
    EXPECT_EQ(decoded.pressed, c.pressed) << c.bytes + 1;
  }
}

TEST(KittyKeys, ReleasesUnknownCodesAndHugeParametersAreDroppedWhole) {
  // Numbers too large for 32 bits must not wrap round into a valid code, and 1114112 is 0x110000,
  // one past the last Unicode code point. The sequences that begin with ESC [ ? are replies from
  // the terminal, not typing.
  for (const char* bytes : {"\x1b[97;1:3u", "\x1b[13;1:3u", "\x1b[1;5:3H", "\x1b[6;5:3~", "\x1b[57358u",
                            "\x1b[57376;1u", "\x1b[99999999999u", "\x1b[97;99999999999;97u", "\x1b[1114112u",
                            "\x1b[?1u", "\x1b[?62;22c", "\x1b[57441;2:3:9:9u"}) {
    DecodedKey decoded = Decode(bytes);
    // Only Key is ruled out, since the last entry carries the code of the left Shift key and may
    // count as a modifier change.
    EXPECT_NE(decoded.kind, DecodedKey::Kind::Key) << bytes + 1;
    EXPECT_EQ(decoded.length, std::string(bytes).size()) << bytes + 1;
  }
}

}  // namespace
