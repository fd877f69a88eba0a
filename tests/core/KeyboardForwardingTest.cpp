/*
 * Checks how typed keys travel to the remote side, which fetches them byte by byte with DC3 (0x13)
 * and can ask with 0x12 whether one is waiting. Some extended keys become two bytes, 0x11 and a
 * letter. The first request sends 0x11 and the letter is held back for the next one, so the
 * PendingLetter tests check what may happen in between.
 */
#include <gtest/gtest.h>

#include "tests/fakes/TerminalRig.h"

namespace {

using fakes::TerminalRig;

struct KeyCase {
  const char* name;
  platform::BiosKey key;
  std::vector<std::uint8_t> sent;  // by as many DC3 requests
};

class KeyRequest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyRequest, SendsTheTranslatedKey) {
  TerminalRig rig;
  rig.device.Type(GetParam().key);
  // One request fetches one byte, so a key sent as 0x11 and a letter needs two.
  std::vector<std::uint8_t> requests(GetParam().sent.size(), 0x13);
  rig.Play(requests);
  EXPECT_EQ(rig.uart.Transmitted(), GetParam().sent);
}

// A key with a character has that in the first field; an extended key has 0 there and its scan
// code in the second. So 0x84 is an umlaut as Plain but CtrlPgUp as Extended.
constexpr platform::BiosKey Plain(std::uint8_t c) { return {c, 0}; }
constexpr platform::BiosKey Extended(std::uint8_t scan) { return {0, scan}; }

// CtrlC is forwarded as 0x03 and does not end the program. Function keys and AltX send their scan
// code unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyRequest,
    testing::Values(KeyCase{"Enter", Plain(0x0D), {0x0D}}, KeyCase{"Esc", Plain(0x1B), {0x1B}},
                    KeyCase{"Backspace", Plain(0x08), {0x08}}, KeyCase{"Tab", Plain(0x09), {0x09}},
                    KeyCase{"CtrlA", Plain(0x01), {0x01}}, KeyCase{"CtrlZ", Plain(0x1A), {0x1A}},
                    KeyCase{"CtrlC", Plain(0x03), {0x03}}, KeyCase{"Umlaut", Plain(0x84), {0x84}},
                    KeyCase{"ShiftTab", Extended(0x0F), {0x0A}}, KeyCase{"Home", Extended(0x47), {0x11, 'S'}},
                    KeyCase{"Up", Extended(0x48), {0x05}}, KeyCase{"PgUp", Extended(0x49), {0x12}},
                    KeyCase{"Left", Extended(0x4B), {0x13}}, KeyCase{"Centre", Extended(0x4C), {0x11, 'P'}},
                    KeyCase{"Right", Extended(0x4D), {0x04}}, KeyCase{"End", Extended(0x4F), {0x11, 'D'}},
                    KeyCase{"Down", Extended(0x50), {0x18}}, KeyCase{"PgDn", Extended(0x51), {0x03}},
                    KeyCase{"Ins", Extended(0x52), {0x16}}, KeyCase{"Del", Extended(0x53), {0x07}},
                    KeyCase{"CtrlEnd", Extended(0x75), {0x11, 'X'}}, KeyCase{"CtrlPgDn", Extended(0x76), {0x11, 'C'}},
                    KeyCase{"CtrlHome", Extended(0x77), {0x11, 'E'}}, KeyCase{"CtrlPgUp", Extended(0x84), {0x11, 'R'}},
                    KeyCase{"F1", Extended(0x3B), {0x3B}}, KeyCase{"F10", Extended(0x44), {0x44}},
                    KeyCase{"AltX", Extended(0x2D), {0x2D}}),
    [](const auto& p) { return p.param.name; });

TEST(PendingLetter, IsSentByTheNextRequestWithoutWaiting) {
  TerminalRig rig;
  rig.device.TypeExtended(0x47);
  rig.Play({0x13});
  rig.device.Type('k');
  // The held S goes out before the k, although k is already typed.
  rig.Play({0x13, 0x13});
  EXPECT_EQ(rig.uart.Transmitted(), (std::vector<std::uint8_t>{0x11, 'S', 'k'}));
}

TEST(PendingLetter, PollAnswersFromTheKeyboardAlone) {
  TerminalRig rig;
  rig.device.TypeExtended(0x4F);
  // The first poll sees the End key and answers 1, then the request sends 0x11. The second poll
  // answers 0 although D is still held, because only the keyboard counts, and the last request
  // sends D.
  rig.Play({0x12, 0x13, 0x12, 0x13});
  EXPECT_EQ(rig.uart.Transmitted(), (std::vector<std::uint8_t>{1, 0x11, 0, 'D'}));
}

TEST(PendingLetter, SurvivesOtherBytesAndIsClearedBeforeTheLoop) {
  TerminalRig rig;
  rig.console.ClearScreen();
  rig.device.TypeExtended(0x77);
  // The text byte and the ScreenSize reply 79, 24 come between 0x11 and its letter E without
  // losing it.
  rig.Play({0x13, 'a', 0x11, 0, 0x13});
  EXPECT_EQ(rig.uart.Transmitted(), (std::vector<std::uint8_t>{0x11, 79, 24, 'E'}));
  rig.device.TypeExtended(0x84);
  rig.Play({0x13});
  // Drops the R still held from CtrlPgUp; otherwise the next request would send it in place of z.
  rig.keyboard.ClearPendingLetters();
  rig.device.Type('z');
  rig.Play({0x13});
  EXPECT_EQ(rig.uart.Transmitted().back(), 'z');
}

TEST(KeyRequest, WaitsForAKeyWhenNoneIsTyped) {
  TerminalRig rig;
  // With no key typed the request keeps waiting, and no filler byte is sent.
  EXPECT_EQ(rig.Play({0x13}), TerminalRig::KeysUsedUp);
  EXPECT_TRUE(rig.uart.Transmitted().empty());
}

}  // namespace
