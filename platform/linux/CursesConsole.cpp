#include "platform/linux/CursesConsole.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/kd.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "common/ControlCodes.h"
#include "common/Cp437.h"
#include "platform/linux/HostSignals.h"
#include "platform/linux/PrintableText.h"
#include "platform/linux/ScreenStyle.h"
#include "platform/linux/ScreenText.h"
#include "platform/linux/StatusLine.h"
#include "platform/linux/TerminalType.h"
#include "platform/posixfile/WriteAll.h"

namespace platform::linux_host {
namespace {

constexpr int PitClock = 1193180;  // the PC's timer, which the console speaker still counts in

// ncursesw draws wide characters in the character set of the locale; the
// CP437 glyphs need UTF-8 even where the environment says nothing.
void UseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A narrow window gets the notice in whole words, a word only cut where it
// is wider than the window.
// What curses draws of a UTF-8 notice; malformed bytes are left out.
std::wstring Wide(std::string_view utf8) {
  std::wstring text;
  while (!utf8.empty()) {
    if (auto character = common::TakeUtf8(utf8)) text += static_cast<wchar_t>(*character);
  }
  return text;
}

std::vector<std::wstring> WrapToWidth(std::string_view utf8, int width) {
  const std::wstring text = Wide(utf8);
  const auto columns = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::wstring> rows;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = std::min(start + columns, text.size());
    std::size_t next = end;
    if (end < text.size()) {
      std::size_t blank = text.rfind(L' ', end);
      if (blank != std::wstring::npos && blank > start) {
        end = blank;
        next = blank + 1;
      }
    }
    rows.push_back(text.substr(start, end - start));
    start = next;
    while (start < text.size() && text[start] == L' ') ++start;
  }
  return rows;
}

const char* StringCapability(const char* name) {
  char* value = tigetstr(name);
  // tigetstr answers (char*)-1 for a name that is no string capability.
  return value != nullptr && reinterpret_cast<std::intptr_t>(value) != -1 ? value : nullptr;
}

bool HasString(const char* capability) {
  const char* value = StringCapability(capability);
  return value != nullptr && *value != '\0';
}

// One pair for each foreground (-1..15) and background (-1..7).
short PairOf(const CellStyle& style) {
  if (style.foreground < 0 && style.background < 0) return 0;
  return static_cast<short>(1 + (style.foreground + 1) * 9 + (style.background + 1));
}

// What a terminal that is gone does not take is dropped: there is nothing
// left to show it on.
using posixfile::WriteAll;

}  // namespace

CursesConsole::CursesConsole(TextScreen& screen, common::Stop& stop) : screen_(screen), stop_(stop) {}

CursesConsole::~CursesConsole() { Shutdown(); }

void CursesConsole::Teletype(std::uint8_t byte) {
  if (takenOver_) return;
  switch (byte) {
    case common::ascii::Bel:
    case common::ascii::Bs:
    case common::ascii::Lf:
    case common::ascii::Cr: teletype_ += static_cast<char>(byte); break;
    default: common::AppendUtf8(teletype_, CellGlyph(byte)); return;
  }
  FlushTeletype();
}

void CursesConsole::FlushTeletype() {
  if (teletype_.empty()) return;
  WriteAll(STDOUT_FILENO, teletype_.data(), teletype_.size());
  teletype_.clear();
}

// The standard handles when they are the terminal, else the controlling terminal.
bool CursesConsole::OpenTerminal() {
  int tty = -1;
  auto pick = [&tty](int standard) {
    if (isatty(standard)) return fcntl(standard, F_DUPFD_CLOEXEC, 3);
    if (tty < 0) tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    return tty < 0 ? -1 : fcntl(tty, F_DUPFD_CLOEXEC, 3);
  };
  inFd_ = pick(STDIN_FILENO);
  outFd_ = pick(STDOUT_FILENO);
  if (tty >= 0) close(tty);
  if (inFd_ < 0 || outFd_ < 0) return false;
  inFile_ = fdopen(inFd_, "r");
  outFile_ = fdopen(outFd_, "w");
  return inFile_ != nullptr && outFile_ != nullptr;
}

void CursesConsole::Fail(const char* message) {
  FlushTeletype();
  WriteAll(STDERR_FILENO, message, std::strlen(message));
  stop_.HostFailure(1);
}

void CursesConsole::TakeOver() {
  if (takenOver_ || shutDown_ || stop_.Requested()) return;
  FlushTeletype();
  // Our SIGWINCH handler must be in place first, or ncurses would install its own.
  HostSignals::Install();
  UseUtf8Locale();
  if (!OpenTerminal()) {
    Fail("zebterm: Kein Terminal gefunden \xe2\x80\x93 zebterm l\xc3\xa4uft nur in einem Terminalfenster.\n");
    return;
  }
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') {
    Fail("zebterm: TERM ist nicht gesetzt; bitte den Terminaltyp angeben, z. B. TERM=xterm-256color.\n");
    return;
  }
  if (LacksCursorAddressing(type, outFd_)) {
    std::string message = std::string("zebterm: Der Terminaltyp \xe2\x80\x9e") + type +
                          "\xe2\x80\x9c kann den Cursor nicht setzen und taugt nicht f\xc3\xbcr die Vollbildanzeige.\n"
                          "Bitte TERM pr\xc3\xbc" "fen, z. B. TERM=xterm-256color.\n";
    Fail(message.c_str());
    return;
  }
  curses_ = newterm(type, outFile_, inFile_);
  if (curses_ == nullptr) {
    std::string message = std::string("zebterm: Der Terminaltyp \xe2\x80\x9e") + type +
                          "\xe2\x80\x9c ist unbekannt oder kann keine Vollbildanzeige.\n"
                          "Bitte TERM pr\xc3\xbc" "fen, z. B. TERM=xterm-256color.\n";
    Fail(message.c_str());
    return;
  }
  takenOver_ = true;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);  // draw the whole picture even while keys arrive
  if (AskForKittyKeyboard()) {
    // Disambiguate, event types, every key as a code, the associated text:
    // Shift and Ctrl are seen going down and up, so the chord needs no X
    // display and no input devices, and the keys come exactly.
    WriteOut("\x1b[>27u");
    kittyKeyboard_ = true;
  }
  alternateScreen_ = HasString("rmcup");
  title_ = TerminalTitle::Choose(type, StringCapability("tsl"), StringCapability("fsl"));
  int keyboardType = 0;
  virtualConsole_ = ioctl(outFd_, KDGKBTYPE, &keyboardType) == 0;
  SetUpColours();
  for (int byte = 0; byte < 256; ++byte) glyphs_[byte] = static_cast<wchar_t>(CellGlyph(static_cast<std::uint8_t>(byte)));
  Resize();
  if (!TitleText().empty()) ShowTitle();
}

void CursesConsole::SetUpColours() {
  colours_ = 0;
  bool defaults = false;
  if (has_colors() && start_color() == OK) {
    defaults = use_default_colors() == OK;
    colours_ = COLORS >= 16 && COLOR_PAIRS > 153 ? 16 : COLORS >= 8 && COLOR_PAIRS > 80 ? 8 : 0;
  }
  for (int attribute = 0; attribute < 256; ++attribute) {
    CellStyle style = StyleOf(static_cast<std::uint8_t>(attribute), colours_);
    short pair = colours_ > 0 ? PairOf(style) : 0;
    if (pair != 0) {
      // Without default colours, the PC's own grey on black stands in for them.
      auto colour = [defaults](int value, int fallback) { return static_cast<short>(value >= 0 || defaults ? value : fallback); };
      init_pair(pair, colour(style.foreground, COLOR_WHITE), colour(style.background, COLOR_BLACK));
    }
    attributes_[attribute] = (style.bold ? A_BOLD : A_NORMAL) | (style.reverse ? A_REVERSE : A_NORMAL);
    pairs_[attribute] = pair;
  }
}

void CursesConsole::Resize() {
  winsize size{};
  if (ioctl(outFd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) resizeterm(size.ws_row, size.ws_col);
  tooSmall_ = LINES < ScreenRows || COLS < ScreenColumns;
  noticeShown_ = false;
  noticeRowDirty_ = true;
  erase();
  clearok(curscr, TRUE);
  screen_.MarkAllDirty();
}

void CursesConsole::HandleSignals() {
  if (HostSignals::TakeResize() && takenOver_ && !shutDown_) {
    Resize();
    Draw();
  }
  HostSignals::StopOnSignal(stop_);
}

void CursesConsole::Refresh() {
  if (!takenOver_ || shutDown_) {
    FlushTeletype();
    return;
  }
  HandleSignals();
  Draw();
}

void CursesConsole::DrawRow(int row) {
  std::array<cchar_t, ScreenColumns + 1> line{};
  for (int column = 0; column < ScreenColumns; ++column) {
    const Cell& cell = screen_.cells[row][column];
    wchar_t glyph[2] = {glyphs_[cell.character], L'\0'};
    setcchar(&line[column], glyph, attributes_[cell.attribute], pairs_[cell.attribute], nullptr);
  }
  mvadd_wchnstr(row, 0, line.data(), ScreenColumns);
}

void CursesConsole::Draw() {
  if (tooSmall_) {
    DrawNotice();
    return;
  }
  int row = std::clamp<int>(screen_.cursorRow, 1, ScreenRows) - 1;
  int column = std::clamp<int>(screen_.cursorColumn, 1, ScreenColumns) - 1;
  if (screen_.dirtyRows == 0 && !noticeRowDirty_ && !cursorHidden_ && row == shownRow_ && column == shownColumn_) return;
  for (int dirty = 0; dirty < ScreenRows; ++dirty) {
    if ((screen_.dirtyRows & (1u << dirty)) == 0) continue;
    DrawRow(dirty);
    screen_.dirtyRows &= ~(1u << dirty);
  }
  DrawNoticeRow();
  if (cursorHidden_ && curs_set(1) != ERR) cursorHidden_ = false;
  move(row, column);
  refresh();
  shownRow_ = row;
  shownColumn_ = column;
}

// The picture waits untouched in the TextScreen until the window is large enough again.
void CursesConsole::DrawNotice() {
  if (noticeShown_) return;
  noticeShown_ = true;
  char size[48];
  std::snprintf(size, sizeof size, "jetzt sind es %d x %d.", COLS, LINES);
  const char* lines[] = {"Das Fenster ist zu klein.", "zebterm braucht mindestens 80 x 25 Zeichen,", size,
                         "Bitte das Fenster vergr\xc3\xb6\xc3\x9f" "ern."};
  erase();
  int row = 0;
  for (const char* line : lines) {
    for (const std::wstring& part : WrapToWidth(line, COLS)) {
      if (row >= LINES) break;
      mvaddnwstr(row++, 0, part.c_str(), static_cast<int>(part.size()));
    }
  }
  cursorHidden_ = curs_set(0) != ERR;
  refresh();
}

void CursesConsole::SetLineNotice(std::string_view utf8) {
  std::string text = PrintableText(utf8);
  if (text == lineNotice_) return;
  lineNotice_ = std::move(text);
  noticeRowDirty_ = true;
  if (!takenOver_ || shutDown_) return;
  ShowTitle();
  Draw();
}

void CursesConsole::SetEscape(std::optional<std::uint8_t> character) {
  keys_.SetEscape(character);
  hint_.clear();
  if (character) {
    hint_ = "Ende: ";
    common::AppendUtf8(hint_, common::Cp437ToUnicode(*character));
    hint_ += ". nach Enter";
  }
  noticeRowDirty_ = true;
  if (!takenOver_ || shutDown_) return;
  ShowTitle();
  Draw();
}

void CursesConsole::SetStatus(std::string_view row, std::string_view title) {
  std::string rowText = PrintableText(row);
  std::string titleText = PrintableText(title);
  if (rowText == statusRow_ && titleText == statusTitle_) return;
  const bool titleChanged = titleText != statusTitle_;
  statusRow_ = std::move(rowText);
  statusTitle_ = std::move(titleText);
  if (!statusShown_ || !lineNotice_.empty()) return;
  noticeRowDirty_ = true;
  if (!takenOver_ || shutDown_) return;
  if (titleChanged) ShowTitle();
}

void CursesConsole::ShowStatus(bool shown) {
  statusShown_ = shown;
  noticeRowDirty_ = true;
  if (!takenOver_ || shutDown_) return;
  ShowTitle();
  Draw();
}

std::string CursesConsole::TitleText() const {
  if (!lineNotice_.empty()) return lineNotice_;
  if (!statusShown_) return {};
  if (statusTitle_.empty() || hint_.empty()) return statusTitle_ + hint_;
  return statusTitle_ + " \xc2\xb7 " + hint_;
}

// The status, less its last sections while it would reach the hint, which
// stays at the right edge: on a line with no other way out it is what a user
// must find. Only a first section that alone is too wide is cut.
std::wstring CursesConsole::RowText(int width) const {
  const auto columns = static_cast<std::size_t>(std::max(width, 0));
  if (!lineNotice_.empty() || !statusShown_) {
    std::wstring line = Wide(lineNotice_);
    if (line.size() > columns) line.resize(columns);
    return line;
  }
  std::wstring status = Wide(statusRow_);
  const std::wstring hint = Wide(hint_);
  if (hint.size() >= columns) return hint.substr(0, columns);
  const std::size_t room = columns - hint.size() - (status.empty() || hint.empty() ? 0 : 2);
  const std::wstring separator = Wide(StatusLine::Separator);
  while (status.size() > room) {
    const std::size_t last = status.rfind(separator);
    if (last == std::wstring::npos) {
      status.resize(room);
      if (room > 0) status.back() = L'\u2026';
      break;
    }
    status.resize(last);
  }
  const std::size_t gap = columns - status.size() - hint.size();
  return status + std::wstring(hint.empty() ? 0 : gap, L' ') + hint;
}

void CursesConsole::ShowTitle() {
  const std::string text = TitleText();
  WriteOut(text.empty() ? title_.Restore() : title_.Show(text));
}

// One line, cut to the window's width so it cannot wrap onto anything.
void CursesConsole::DrawNoticeRow() {
  if (!noticeRowDirty_) return;
  noticeRowDirty_ = false;
  if (LINES <= ScreenRows) return;
  move(ScreenRows, 0);
  clrtoeol();
  const std::wstring line = RowText(COLS - 1);
  // A device that went away matters more than what the session is doing.
  const attr_t weight = lineNotice_.empty() ? A_DIM : A_BOLD;
  attron(weight);
  addnwstr(line.c_str(), static_cast<int>(line.size()));
  attroff(weight);
}

void CursesConsole::Beep() {
  if (takenOver_ && !shutDown_) {
    beep();
    return;
  }
  teletype_ += '\a';
  FlushTeletype();
}

void CursesConsole::Tone(std::uint16_t hertz, std::uint16_t milliseconds) {
  if (beforeWaiting_) beforeWaiting_();
  Refresh();
  if (hertz > 0 && milliseconds > 0) {
    int count = std::min(PitClock / hertz, 0xFFFF);
    bool sounded = virtualConsole_ && ioctl(outFd_, KDMKTONE, (static_cast<int>(milliseconds) << 16) | count) == 0;
    if (!sounded) Beep();
  }
  Sleep(milliseconds);
}

// Waits the whole time; a resize redraws on the way, an ending signal ends the wait.
void CursesConsole::Sleep(int milliseconds) {
  auto deadline = KeyInput::Clock::now() + std::chrono::milliseconds(milliseconds);
  while (!HostSignals::StopOnSignal(stop_)) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - KeyInput::Clock::now()).count();
    if (left <= 0) return;
    pollfd wake{HostSignals::WakeFd(), POLLIN, 0};
    if (poll(&wake, wake.fd >= 0 ? 1 : 0, static_cast<int>(left)) > 0) HandleSignals();
  }
}

void CursesConsole::PullKeys(bool readable) {
  if (keys_.Pull(inFd_, readable, KeyInput::Clock::now()) != KeyInput::PullResult::Ok) {
    // The terminal went away (hangup): end as SIGHUP would.
    stop_.Signal(SIGHUP);
  }
  if (keys_.EscapeTyped()) stop_.Escape();
}

void CursesConsole::TakeTypedKeys() {
  if (!takenOver_ || shutDown_ || stop_.Requested()) return;
  pollfd terminal{inFd_, POLLIN, 0};
  if (poll(&terminal, 1, 0) <= 0) return;
  if (terminal.revents & POLLNVAL) {
    stop_.Signal(SIGHUP);
    return;
  }
  PullKeys(true);
}

// Not watched while the queue is full: the terminal would stay readable and
// wake every sleep at once.
std::span<const int> CursesConsole::TerminalKeys::ChangeFds() const {
  const bool open = console_.takenOver_ && !console_.shutDown_ && !console_.keys_.Full();
  fds_[0] = open ? console_.inFd_ : -1;
  return fds_;
}

bool CursesConsole::KeyWaiting() {
  if (!takenOver_ || shutDown_ || stop_.Requested()) return false;
  PullKeys(false);
  return keys_.KeyReady(KeyInput::Clock::now());
}

// A key, or no key ({}) once the program is stopping.
BiosKey CursesConsole::WaitKey() {
  using Clock = KeyInput::Clock;
  auto hook = [this] { return (beforeWaiting_ ? beforeWaiting_() : std::nullopt).value_or(Clock::time_point::max()); };
  Clock::time_point again = hook();
  TakeOver();
  Refresh();
  while (!HostSignals::StopOnSignal(stop_) && takenOver_ && !shutDown_) {
    PullKeys(false);
    if (stop_.Requested()) break;
    const Clock::time_point now = Clock::now();
    if (auto key = keys_.Take(now)) return *key;
    if (now >= again) {
      again = hook();
      Refresh();
    }
    int timeout = keys_.PollTimeoutMs(now);
    if (again != Clock::time_point::max()) {
      const auto due = static_cast<int>(
          std::clamp<long long>(std::chrono::ceil<std::chrono::milliseconds>(again - now).count(), 0, 60'000));
      timeout = timeout < 0 ? due : std::min(timeout, due);
    }
    pollfd fds[2] = {{inFd_, POLLIN, 0}, {HostSignals::WakeFd(), POLLIN, 0}};
    int ready = poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
    if (ready <= 0) continue;
    if (fds[1].revents & POLLIN) HandleSignals();
    if (fds[0].revents & POLLNVAL) stop_.Signal(SIGHUP);
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) PullKeys(true);
  }
  return {};
}

// The question (CSI ? u), then primary device attributes as a fence that
// every terminal answers, so one without the protocol is known at once.
// Whatever else comes meanwhile is typed keys.
bool CursesConsole::AskForKittyKeyboard() {
  WriteOut("\x1b[?u\x1b[c");
  const auto deadline = KeyInput::Clock::now() + KeyboardQueryPatience;
  std::string got;
  bool flagsAnswered = false;
  bool fenced = false;
  while (!fenced && !stop_.Requested()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - KeyInput::Clock::now()).count();
    if (left <= 0) break;
    pollfd terminal{inFd_, POLLIN, 0};
    if (poll(&terminal, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[256];
    ssize_t n = read(inFd_, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
    // Take the answers out of what came: ESC [ ? digits and ';' then u or c.
    for (std::size_t at = got.find("\x1b[?"); at != std::string::npos && !fenced; at = got.find("\x1b[?", at)) {
      std::size_t end = at + 3;
      while (end < got.size() && ((got[end] >= '0' && got[end] <= '9') || got[end] == ';')) ++end;
      if (end >= got.size()) break;  // the rest is still on its way
      if (got[end] == 'u' && end > at + 3) {
        flagsAnswered = true;
      } else if (got[end] == 'c') {
        fenced = true;
      } else {
        at = end;
        continue;
      }
      got.erase(at, end + 1 - at);
    }
  }
  keys_.Feed(std::span(reinterpret_cast<const std::uint8_t*>(got.data()), got.size()), KeyInput::Clock::now());
  return flagsAnswered && fenced;
}

void CursesConsole::WriteOut(const std::string& text) { WriteAll(outFd_, text.data(), text.size()); }

void CursesConsole::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  FlushTeletype();
  if (!takenOver_) return;
  if (virtualConsole_) ioctl(outFd_, KDMKTONE, 0);
  if (kittyKeyboard_) WriteOut("\x1b[<u");  // the shell gets the keyboard as it was
  WriteOut(title_.Restore());
  // The last picture as the program left it, without the notice below it:
  // the clear after the remote system's end was never drawn, since nothing
  // waits after it. A terminal that ignores the alternate screen keeps this.
  lineNotice_.clear();
  hint_.clear();
  statusRow_.clear();
  noticeRowDirty_ = true;
  if (!tooSmall_) Draw();
  if (!alternateScreen_ && !tooSmall_) {
    // The picture stays where it stands; endwin leaves the cursor on the bottom row.
    endwin();
    if (LINES <= ScreenRows) WriteOut("\r\n");  // keep the prompt off picture row 25
  } else {
    if (!alternateScreen_) {  // the notice is no picture to leave behind
      erase();
      refresh();
    }
    endwin();
    WriteOut(ScreenAsText(screen_, colours_));
  }
  delscreen(curses_);
  curses_ = nullptr;
  std::fclose(outFile_);
  std::fclose(inFile_);
}

}  // namespace platform::linux_host
