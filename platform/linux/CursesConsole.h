#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ConsoleDevice.h"
#include "platform/TextScreen.h"
#include "common/Stop.h"
#include "platform/linux/KeyInput.h"
#include "platform/linux/ShiftStateSource.h"
#include "platform/linux/TerminalTitle.h"

struct screen;  // ncurses' SCREEN

namespace platform::linux_host {

// The PC screen in a terminal, through ncursesw. Nothing is drawn until the
// program is about to wait, and then only the rows that changed. The terminal
// is taken over at the first full-screen operation and given back when the
// console is destroyed, with the last picture left above the shell prompt.
// An ending signal, a terminal that hangs up or one that cannot be used
// stops the program; every wait then returns at once.
class CursesConsole : public ConsoleDevice {
 public:
  // Clears the dirty bits of the rows it has shown.
  CursesConsole(TextScreen& screen, common::Stop& stop);
  ~CursesConsole() override;
  CursesConsole(const CursesConsole&) = delete;
  CursesConsole& operator=(const CursesConsole&) = delete;

  void Teletype(std::uint8_t byte) override;
  void TakeOver() override;
  void Refresh() override;
  void Beep() override;
  void Tone(std::uint16_t hertz, std::uint16_t milliseconds) override;
  bool KeyWaiting() override;
  BiosKey WaitKey() override;

  // Gives the terminal back (modes, cursor) and prints the last picture as text.
  void Shutdown();
  // A notice about the host (the serial device went away) shown where it
  // cannot change the picture: in the terminal's title and, when the window
  // has more rows than the picture, on the row below it. Empty removes it.
  void SetLineNotice(std::string_view utf8);
  // The escape character that, typed first on a line and followed by a dot,
  // ends zebterm; none turns it off. The title and the row below the picture
  // then say how to end, unless a line notice stands there.
  void SetEscape(std::optional<std::uint8_t> character);
  // What the session is doing, in UTF-8: the row below the picture (cut at
  // the window's edge, before the hint how to end) and a short form for the
  // title. A line notice stands in their place while there is one.
  void SetStatus(std::string_view row, std::string_view title);
  // Off: nothing below the picture and no title but a line notice.
  void ShowStatus(bool shown);
  // Takes what the terminal has typed, without waiting: for waits elsewhere
  // (the line, a printer), so the keys that end zebterm count there too.
  void TakeTypedKeys();
  // The terminal's keyboard as a shift-state source: its change descriptor is
  // the terminal, so a wait that watches it takes the keys as they are typed.
  ShiftStateSource& KeyboardSource() { return keyboardSource_; }
  // For other waits that watch HostSignals::WakeFd(): redraws after a resize,
  // stops the program after an ending signal.
  void HandleSignals();
  // Runs before every wait for a key or for a tone to end, where the program
  // is away from the line for a while; a wait for a key runs it again, and
  // shows the picture, at the time it answers (for what changes by time alone).
  using WaitHook = std::function<std::optional<std::chrono::steady_clock::time_point>()>;
  void BeforeWaiting(WaitHook hook) { beforeWaiting_ = std::move(hook); }
  // How long start-up waits for the terminal to answer whether it speaks
  // kitty's keyboard protocol; an answer later than this is dropped as a key.
  static constexpr std::chrono::milliseconds KeyboardQueryPatience{150};

  // The terminal the keys come from, for waits that also watch the keyboard; -1 before TakeOver.
  int KeyboardFd() const { return takenOver_ ? inFd_ : -1; }

 private:
  bool OpenTerminal();
  void Fail(const char* message);
  void SetUpColours();
  void Resize();
  void Draw();
  void DrawRow(int row);
  void DrawNotice();
  void DrawNoticeRow();
  void ShowTitle();
  void FlushTeletype();
  void Sleep(int milliseconds);
  void PullKeys(bool readable);
  void WriteOut(const std::string& text);
  bool AskForKittyKeyboard();
  std::string TitleText() const;
  std::wstring RowText(int width) const;

  class TerminalKeys : public ShiftStateSource {
   public:
    explicit TerminalKeys(CursesConsole& console) : console_(console) {}
    std::uint8_t Read() override { return console_.keys_.ShiftHeld(); }
    std::span<const int> ChangeFds() const override;
    void TakeChanges() override { console_.TakeTypedKeys(); }
    bool NeedsPolling() const override { return false; }

   private:
    CursesConsole& console_;
    mutable std::array<int, 1> fds_{-1};
  };

  TextScreen& screen_;
  common::Stop& stop_;
  WaitHook beforeWaiting_;
  int inFd_ = -1;
  int outFd_ = -1;
  std::FILE* inFile_ = nullptr;
  std::FILE* outFile_ = nullptr;
  ::screen* curses_ = nullptr;
  bool takenOver_ = false;
  bool shutDown_ = false;
  bool alternateScreen_ = false;
  bool virtualConsole_ = false;
  bool tooSmall_ = false;
  bool noticeShown_ = false;
  bool cursorHidden_ = false;
  bool kittyKeyboard_ = false;  // our flags are pushed on the terminal's stack
  int shownRow_ = -1;  // where the terminal's cursor was last put
  int shownColumn_ = -1;
  int colours_ = 0;
  std::array<unsigned, 256> attributes_{};  // curses attr_t of each PC attribute
  std::array<short, 256> pairs_{};
  std::array<wchar_t, 256> glyphs_{};
  std::string teletype_;
  std::string lineNotice_;
  std::string hint_;
  std::string statusRow_;
  std::string statusTitle_;
  bool statusShown_ = true;
  bool noticeRowDirty_ = false;
  TerminalTitle title_;
  KeyInput keys_;
  TerminalKeys keyboardSource_{*this};
};

}  // namespace platform::linux_host
