/*
 * Checks the escape character that ends a session when it is typed first on a line and followed by
 * a dot. The first tests give single keys to LineEscape::Take and collect what it lets through.
 * The later ones go through KeyInput, where bytes are decoded to keys before the escape is
 * applied, and where the queue has to cope with one key turning into two.
 */
#include "platform/linux/LineEscape.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux/KeyInput.h"

namespace {

using platform::BiosKey;
using platform::linux_host::KeyInput;
using platform::linux_host::LineEscape;

constexpr BiosKey F1{0, 0x3B};

std::vector<BiosKey> Keys(const std::string& text) {
  std::vector<BiosKey> keys;
  for (char c : text) keys.push_back({static_cast<std::uint8_t>(c), 0});
  return keys;
}

// One typed sequence: the keys that must come through, and whether the escape has been completed
// at its end.
struct EscapeCase {
  const char* name;
  std::vector<BiosKey> typed;
  std::vector<BiosKey> passed;
  bool ends;
};

std::vector<BiosKey> operator+(std::vector<BiosKey> a, const std::vector<BiosKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(LineEscape, IsHeldBackFirstOnALineAndEndsOnlyWithADot) {
  const std::vector<EscapeCase> cases = {
      {"first key of the session, then a dot", Keys("~."), {}, true},
      {"after Enter", Keys("ab\r~."), Keys("ab\r"), true},
      {"doubled: one tilde, and the line goes on", Keys("~~."), Keys("~."), false},
      {"doubled after Enter, then the way out", Keys("\r~~\r~."), Keys("\r~\r"), true},
      {"another key: both go through", Keys("~x~."), Keys("~x~."), false},
      {"an extended key after it", std::vector<BiosKey>{{'~', 0}, F1}, std::vector<BiosKey>{{'~', 0}, F1}, false},
      {"Enter after it starts a new line", Keys("~\r~."), Keys("~\r"), true},
      {"not first on the line", Keys("a~."), Keys("a~."), false},
      {"an extended key is no line start", std::vector<BiosKey>{F1} + Keys("~."), std::vector<BiosKey>{F1} + Keys("~."), false},
      {"held and nothing more typed", Keys("\r~"), Keys("\r"), false},
      {"nothing passes once it ended", Keys("~.abc"), {}, true},
  };
  for (const EscapeCase& c : cases) {
    // Each case needs a fresh object: it begins at a line start, which is why "~." works as the
    // very first keys.
    LineEscape escape('~');
    std::vector<BiosKey> passed;
    for (BiosKey key : c.typed) {
      LineEscape::Passed out = escape.Take(key);
      // One Take gives no key, one or two: in "~x" the tilde yields nothing, then x yields both.
      // Only the first count entries of out.keys belong to the result.
      passed.insert(passed.end(), out.keys.begin(), out.keys.begin() + static_cast<std::ptrdiff_t>(out.count));
    }
    EXPECT_EQ(passed, c.passed) << c.name;
    EXPECT_EQ(escape.Typed(), c.ends) << c.name;
  }
}

TEST(LineEscape, OffOrAnotherCharacterLetsTheTildeThrough) {
  LineEscape off;
  LineEscape sharpS(0xE1);  // CP437's ß
  std::vector<BiosKey> offPassed, sharpPassed;
  for (BiosKey key : Keys("~.\r~.")) {
    LineEscape::Passed out = off.Take(key);
    offPassed.insert(offPassed.end(), out.keys.begin(), out.keys.begin() + static_cast<std::ptrdiff_t>(out.count));
    out = sharpS.Take(key);
    sharpPassed.insert(sharpPassed.end(), out.keys.begin(), out.keys.begin() + static_cast<std::ptrdiff_t>(out.count));
  }
  EXPECT_EQ(offPassed, Keys("~.\r~."));
  EXPECT_EQ(sharpPassed, Keys("~.\r~."));
  EXPECT_FALSE(off.Typed());
  EXPECT_FALSE(sharpS.Typed());
  // The dot before left sharpS in the middle of a line, so Enter must come first. Only then is
  // 0xE1 held back and the dot taken as the end.
  sharpS.Take({'\r', 0});
  sharpS.Take({0xE1, 0});
  sharpS.Take({'.', 0});
  EXPECT_TRUE(sharpS.Typed());
}

// The queue of typed keys applies it to decoded keys: a keypad Enter counts
// as Enter, and the held tilde is no key waiting.
TEST(LineEscape, KeyInputHoldsTheEscapeBackAndTellsWhenItWasTyped) {
  const KeyInput::Clock::time_point at{};
  KeyInput input;
  input.SetEscape('~');
  auto feed = [&](const std::string& bytes) {
    input.Feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), at);
  };
  // ESC O M is the keypad Enter in application mode. It decodes to '\r' and so puts the tilde at a
  // line start.
  feed("a\x1bOM~");
  EXPECT_EQ(input.Take(at), (BiosKey{'a', 0}));
  EXPECT_EQ(input.Take(at), (BiosKey{'\r', 0}));
  EXPECT_FALSE(input.KeyReady(at)) << "the tilde waits for the next key";
  // The second tilde releases one, not two, and the line goes on.
  feed("~");
  EXPECT_EQ(input.Take(at), (BiosKey{'~', 0}));
  feed("\r~.");
  EXPECT_EQ(input.Take(at), (BiosKey{'\r', 0}));
  EXPECT_FALSE(input.KeyReady(at));
  EXPECT_TRUE(input.EscapeTyped());
}

// Every typed tilde that is let through doubles, yet nothing is lost when
// the queue fills: what does not fit stays in the terminal's buffer.
TEST(LineEscape, ADoublingKeyNeverOverfillsTheQueue) {
  const KeyInput::Clock::time_point at{};
  KeyInput input;
  input.SetEscape('~');
  std::string typed;
  std::vector<BiosKey> expected;
  // 1800 keys in all. Each x releases the held tilde along with itself, so that one byte adds two
  // keys to the queue.
  for (int i = 0; i < 600; ++i) {
    typed += "\r~x";
    expected.push_back({'\r', 0});
    expected.push_back({'~', 0});
    expected.push_back({'x', 0});
  }
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  std::vector<BiosKey> got;
  std::size_t written = 0;
  // At most 100 keys leave per round, so 18 rounds are the least. The limit of 1000 makes a lost
  // key fail the test instead of hanging it.
  for (int round = 0; round < 1000 && got.size() < expected.size(); ++round) {
    if (written < typed.size()) {
      ssize_t n = write(pipeFds[1], typed.data() + written, std::min<std::size_t>(typed.size() - written, 1000));
      ASSERT_GT(n, 0);
      written += static_cast<std::size_t>(n);
    }
    // Pull is called only while the queue has room; the remaining bytes wait in the pipe, as they
    // would in the terminal's buffer.
    while (!input.Full()) {
      int available = 0;
      // An empty pipe may leave the queue short of full, so this break is needed to get out of the
      // loop.
      if (ioctl(pipeFds[0], FIONREAD, &available) != 0 || available == 0) break;
      ASSERT_EQ(input.Pull(pipeFds[0], false, at), KeyInput::PullResult::Ok);
    }
    // Up to 1000 bytes come in per round but only 100 keys go out, which keeps pressure on the
    // queue.
    for (int i = 0; i < 100; ++i) {
      if (auto key = input.Take(at)) got.push_back(*key);
    }
  }
  close(pipeFds[0]);
  close(pipeFds[1]);
  EXPECT_EQ(got, expected);
}

}  // namespace
