/*
 * Checks how modifier keys become BIOS shift bits and how several key sources are merged. The
 * first test feeds console masks straight to VtShiftState, and the second builds a
 * KeyboardShiftState from two fakes, one polled and one with a change descriptor.
 */
#include <gtest/gtest.h>
#include <linux/keyboard.h>

#include "PtyPeer.h"
#include "platform/linux/KeyboardShiftState.h"
#include "platform/linux/VtShiftState.h"

namespace linux_uart_test {
namespace {

using namespace platform::uart8250;
using platform::linux_host::KeyboardShiftState;
using platform::linux_host::ShiftStateSource;
using platform::linux_host::VtShiftState;

constexpr unsigned Kg(int bit) { return 1u << bit; }

TEST(VtShiftState, ConsoleModifiersMapToBiosBits) {
  struct Case {
    unsigned console;
    std::uint8_t bios;
  };
  // An unsided Shift counts as the left one, so together with KG_SHIFTR it gives both. The sided
  // Ctrl bits count like the plain one, and Alt is dropped.
  const Case cases[] = {
      {0, 0},
      {Kg(KG_SHIFT), ShiftLeft},  // the usual keymap: one Shift, side unknown
      {Kg(KG_SHIFT) | Kg(KG_CTRL), ShiftLeft | ShiftCtrl},
      {Kg(KG_SHIFTL) | Kg(KG_SHIFTR) | Kg(KG_CTRL), AbortChord},
      {Kg(KG_SHIFTL) | Kg(KG_SHIFTR) | Kg(KG_CTRLR), AbortChord},
      {Kg(KG_SHIFTL) | Kg(KG_SHIFTR) | Kg(KG_CTRLL) | Kg(KG_ALT), AbortChord},
      {Kg(KG_SHIFT) | Kg(KG_SHIFTR), ShiftLeft | ShiftRight},
      {Kg(KG_SHIFTR) | Kg(KG_CTRL), ShiftRight | ShiftCtrl},
      {Kg(KG_ALT) | Kg(KG_ALTGR), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VtShiftState::BiosBits(c.console), c.bios) << c.console;
}

TEST(KeyboardShiftState, KeyCountsWhenAnySourceSeesIt) {
  auto polled = std::make_unique<FakeShiftState>();
  auto signalled = std::make_unique<FakeShiftState>(true);
  // The sources move into keyboard below, so these plain pointers stay valid only as long as it
  // lives.
  FakeShiftState* left = polled.get();
  FakeShiftState* rest = signalled.get();
  std::vector<std::unique_ptr<ShiftStateSource>> sources;
  sources.push_back(std::move(polled));
  sources.push_back(std::move(signalled));
  KeyboardShiftState keyboard(std::move(sources));

  EXPECT_FALSE(keyboard.Empty());
  // One source that needs polling is enough to make the whole keyboard need it.
  EXPECT_TRUE(keyboard.NeedsPolling());
  EXPECT_EQ(keyboard.ChangeFds().size(), 1u);
  left->Hold(ShiftLeft);
  rest->Hold(ShiftRight | ShiftCtrl);
  // Neither fake holds the full chord; only their bits combined make it up.
  EXPECT_EQ(keyboard.Read(), AbortChord);
  keyboard.TakeChanges();
  EXPECT_EQ(rest->changesTaken_, 1);

  KeyboardShiftState none({});
  EXPECT_TRUE(none.Empty());
  EXPECT_FALSE(none.NeedsPolling());
  EXPECT_EQ(none.Read(), 0);
}

}  // namespace
}  // namespace linux_uart_test
