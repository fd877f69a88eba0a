/*
 * Filters typed keys one at a time, holding back a line's first escape character until the next
 * key decides its fate.
 */
#include "platform/linux/LineEscape.h"

#include "common/ControlCodes.h"

namespace platform::linux_host {

LineEscape::Passed LineEscape::Take(BiosKey key) {
  Passed passed;
  if (typed_) return passed;  // the session is ending: nothing more reaches it
  auto pass = [&passed](BiosKey k) { passed.keys[passed.count++] = k; };
  const BiosKey escape{character_.value_or(0), 0};
  if (holding_) {
    holding_ = false;
    if (Is(key, '.')) {
      typed_ = true;
      return passed;
    }
    pass(escape);
    // lineStart_ is still true from before the hold; clearing it lets a third escape character
    // pass as plain text.
    if (Is(key, escape.character)) {
      lineStart_ = false;
      return passed;
    }
  } else if (character_ && lineStart_ && Is(key, *character_)) {
    holding_ = true;
    return passed;
  }
  lineStart_ = Is(key, common::ascii::Cr);
  pass(key);
  return passed;
}

}  // namespace platform::linux_host
