// The keyboard part of the soak run: keys typed in the tmux pane, then asked
// for with DC3 (and DC2) and compared with what the PC keyboard would send.
#include <thread>

#include "tools/soak/KeyTable.h"
#include "tools/soak/Soak.h"

namespace soak {

namespace {

using namespace std::chrono_literals;

constexpr sim::Millis Patience{10'000};

}  // namespace

bool Soak::TakeKeys(std::size_t count) {
  for (std::size_t i = 0; i < count && !pendingKeys_.empty(); ++i) {
    std::optional<std::uint8_t> byte = peer_.KeyRequest(Patience);
    if (!byte) return Fail("no reply to DC3, expected " + std::to_string(pendingKeys_.front()));
    if (*byte != pendingKeys_.front()) {
      return Fail("DC3 answered " + std::to_string(*byte) + ", expected " + std::to_string(pendingKeys_.front()));
    }
    pendingKeys_.pop_front();
    ++figures_.keyBytes;
  }
  return true;
}

// A typed key reaches zebterm a moment after tmux has been told: DC2 says 1
// once it is there, and keeps saying it until a DC3 takes it.
bool Soak::WaitForPoll() {
  for (auto waited = 0ms; waited < Patience; waited += 10ms) {
    std::optional<std::uint8_t> poll = peer_.KeyPoll(Patience);
    if (!poll) return Fail("no reply to DC2");
    if (*poll == 1) return true;
    if (*poll != 0) return Fail("DC2 answered " + std::to_string(*poll));
    std::this_thread::sleep_for(10ms);
  }
  return Fail("DC2 never saw the typed key");
}

// One key at a time, and all its bytes taken before the next is typed, so
// that an Escape is never read together with a following key as Alt. A DC1
// letter may stay pending: it lives in zebterm, not in the keyboard.
bool Soak::TypeKey() {
  const KeyCase& key = random_.Pick(SpecialKeys());
  lastCommand_ = "key " + key.key;
  if (!tmux_.SendKeys({key.key})) return Fail("tmux takes no key");
  pendingKeys_.insert(pendingKeys_.end(), key.sent.begin(), key.sent.end());
  if (random_.Percent(30) && !WaitForPoll()) return false;
  std::size_t take = pendingKeys_.size();
  if (key.sent.size() == 2 && random_.Percent(50)) --take;  // the letter waits for a later request
  return TakeKeys(take);
}

bool Soak::TypeText() {
  std::string typed;
  const std::size_t count = static_cast<std::size_t>(random_.Between(1, 8));
  for (std::size_t i = 0; i < count; ++i) {
    const TypedCharacter& character = random_.Pick(TypedCharacters());
    typed += character.utf8;
    pendingKeys_.push_back(character.sent);
  }
  lastCommand_ = "typed text " + typed;
  if (!tmux_.SendText(typed)) return Fail("tmux takes no text");
  if (random_.Percent(30) && !WaitForPoll()) return false;
  return TakeKeys(pendingKeys_.size());
}

// Nothing typed is waiting between actions; a pending letter does not count.
bool Soak::PollNothing() {
  std::optional<std::uint8_t> poll = peer_.KeyPoll(Patience);
  if (!poll) return Fail("no reply to DC2");
  if (*poll != 0) return Fail("DC2 answered " + std::to_string(*poll) + " with no key typed");
  return true;
}

bool Soak::TakePendingLetter() { return TakeKeys(pendingKeys_.size()); }

}  // namespace soak
