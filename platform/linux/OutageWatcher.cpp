/*
 * Driven by repeated calls to Watch: the first call that finds the device lost only reports it,
 * and later calls try to reopen it, with at least ReopenEveryMs between attempts, until one
 * succeeds and the empty notice ends the outage.
 */
#include "platform/linux/OutageWatcher.h"

#include <string>

namespace platform::linux_host {

void OutageWatcher::Watch() {
  if (!device_.Lost()) return;
  auto now = std::chrono::steady_clock::now();
  if (!outage_) {
    outage_ = true;
    stranger_ = false;
    nextReopen_ = now + std::chrono::milliseconds(ReopenEveryMs);
    Tell();
    return;
  }
  if (now < nextReopen_) return;
  nextReopen_ = now + std::chrono::milliseconds(ReopenEveryMs);
  if (!device_.Reopen()) {
    // A failed attempt tells the user again only when the stranger state flips, so the retries do
    // not repeat the same notice.
    if (device_.Stranger() != stranger_) {
      stranger_ = device_.Stranger();
      Tell();
    }
    return;
  }
  outage_ = false;
  Notify("");
}

void OutageWatcher::Tell() {
  std::string text = "zebterm: Verbindung zu " + device_.Path() + " unterbrochen";
  if (!device_.LostCause().empty()) text += " (" + device_.LostCause() + ")";
  if (stranger_) text += ", anderes Ger\xc3\xa4t unter " + device_.Path();
  Notify(text + " \xe2\x80\x93 warte auf das Ger\xc3\xa4t");
}

void OutageWatcher::Notify(std::string_view text) {
  if (notice_) notice_(text);
}

}  // namespace platform::linux_host
