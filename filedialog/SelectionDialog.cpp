/*
 * Runs a key-driven file picker on the console and sends the chosen path over the serial link.
 * SelectFile repeats drawing, reading a key and acting on it until done_ is set or the link is
 * stopped. A directory or drive change only alters the DOS state and currentPath_; redraw_ then
 * makes the next round scan and draw afresh. ShowEntries sets lastLetter_ with each list it shows,
 * so the letters accepted match the list on screen.
 */
#include "filedialog/SelectionDialog.h"

#include <string_view>

#include "common/ControlCodes.h"
#include "serial/SerialLink.h"
#include "terminal/Console.h"
#include "terminal/ExtendedCommands.h"

namespace filedialog {
namespace {

constexpr std::string_view Title = "                       Auswahl von Dateien       ";
constexpr std::string_view Underline = "                       =================== ";
// The literal is split after \x84 because the hex escape would otherwise take the following c as
// another digit.
constexpr std::string_view HelpLetters = " <A> .. <Z> Datei,   <Leertaste> n\x84" "chste Seite, <ESC> nichts, ";
constexpr std::string_view HelpDrive = " <:>  anderes Laufwerk/Festplatte,    <\\>  Subdirektory. ";
constexpr std::string_view DrivePrompt = "Laufwerk : ";
constexpr std::string_view Rule = "------------------------------------------------------------------";

constexpr std::uint8_t Slash = '/';
constexpr std::uint8_t Backslash = '\\';
constexpr std::uint8_t Colon = ':';

constexpr int PageSize = 26;
constexpr int ColumnSize = 13;
constexpr std::uint8_t ListTop = 10;
constexpr std::uint8_t PathRow = 7;
constexpr std::uint8_t KeyRow = 8;
constexpr std::uint8_t FreeColumn = 50;

constexpr std::uint8_t Upper(std::uint8_t key) {
  return key >= 'a' && key <= 'z' ? static_cast<std::uint8_t>(key - 'a' + 'A') : key;
}

}  // namespace

SelectionDialog::SelectionDialog(serial::SerialLink& link, terminal::Console& console, platform::DosServices& dos)
    : link_(link), console_(console), dos_(dos) {}

// The handler holds a pointer to this dialog, so the dialog must outlive its use by commands.
void SelectionDialog::ServeOn(terminal::ExtendedCommands& commands) {
  commands.Serve(common::CommandCode::SelectFile, "SelectFile", "", [this] { SelectFile(); });
}

void SelectionDialog::SelectFile() {
  console_.ClearScreen();
  link_.SendByte(1);
  ReadCurrentPath();
  redraw_ = true;
  done_ = false;
  while (!done_ && !link_.Stopped()) {
    if (redraw_) Redraw();
    const std::uint8_t key = ReadLetterKey();
    if (link_.Stopped()) break;  // the wait for a key was ended
    Act(key);
  }
}

// An extended key is its scan code: the 0 before it means nothing, so the
// cursor keys and function keys act as the letters of their scan codes.
std::uint8_t SelectionDialog::ReadLetterKey() {
  std::uint8_t key = console_.ReadKey();
  if (key == 0) key = console_.ReadKey();
  return Upper(key);
}

void SelectionDialog::Act(std::uint8_t key) {
  if (key >= 'A' && key <= 'Z') {
    if (key <= lastLetter_) Pick(key);
  } else if (key == Slash || key == Backslash) {
    if (listing_.lastSubdir >= 0) {
      ChooseSubdir();
      // Set even when nothing was chosen, since the subdirectory list has replaced the files on
      // screen and set lastLetter_ for itself.
      redraw_ = true;
    }
  } else if (key == Colon) {
    ChooseDrive();
    redraw_ = true;
  } else if (key == common::ascii::Sp) {
    NextPage();
  } else if (key == common::ascii::Esc) {
    link_.SendString(ResultPath{});
    done_ = true;
  }
}

void SelectionDialog::Redraw() {
  ScanDirectory(dos_, listing_);
  page_ = 0;
  freeSpace_ = dos_.FreeSpace(0);
  DrawHeader();
  ShowFilePage(0);
  redraw_ = false;
}

void SelectionDialog::ReadCurrentPath() {
  std::uint8_t drive = dos_.CurrentDisk();
  platform::DosPath path;
  path.Append(static_cast<std::uint8_t>('A' + drive));
  path.Append(":\\");
  platform::DosPath directory;
  // CurrentDisk counts A as 0, while this call takes A as 1. If it fails, the path is just the
  // drive.
  if (dos_.CurrentDirectory(static_cast<std::uint8_t>(drive + 1), directory) == platform::DosOk) {
    path.Append(directory.View());
  }
  currentPath_.Assign(path.View());
  if (!currentPath_.Empty() && currentPath_.Back() == Backslash) currentPath_.PopBack();
}

void SelectionDialog::DrawHeader() {
  console_.MoveCursor(1, 1);
  for (std::string_view line : {Title, Underline, std::string_view{}, HelpLetters, HelpDrive}) {
    console_.WriteText(line);
    console_.WriteLine();
  }
  console_.MoveCursor(1, PathRow);
  console_.ClearToEndOfLine();
  console_.WriteText(currentPath_);
  console_.MoveCursor(FreeColumn, PathRow);
  console_.WriteText("Frei ");
  console_.WriteNumber(freeSpace_ / 1024, 6);
  console_.WriteText(" kByte");
  console_.WriteLine();
  console_.WriteLine();
  console_.WriteText(Rule);
}

// A page runs down two columns of 13: index 40 is cell 14, which lands in screen column 41, row
// 11.
void SelectionDialog::CellPosition(int index) {
  int cell = index % PageSize;
  console_.MoveCursor(static_cast<std::uint8_t>(1 + 40 * (cell / ColumnSize)),
                      static_cast<std::uint8_t>(ListTop + cell % ColumnSize));
}

// Entries first to last, then blanks for what is left of their column, so
// nothing of an earlier list stays in the list area.
template <class Names>
void SelectionDialog::ShowEntries(const Names& names, int first, int last) {
  // Entries 26 to 29 accept A to D. An empty list, 0 to -1, gives the character before A, so no
  // letter is accepted.
  lastLetter_ = static_cast<std::uint8_t>('A' + (last - first));
  for (int k = first; k <= last; ++k) {
    CellPosition(k);
    console_.WriteChar('<');
    console_.WriteChar(static_cast<std::uint8_t>('A' + k % PageSize));
    console_.WriteText(">    ");
    console_.WriteText(names[k]);
    // In the left column this also wipes the right half of the row, so the left column must be
    // drawn first.
    console_.ClearToEndOfLine();
  }
  if (last < first) {
    for (int row = 0; row < ColumnSize; ++row) {
      console_.MoveCursor(1, static_cast<std::uint8_t>(ListTop + row));
      console_.ClearToEndOfLine();
    }
  } else {
    // With last at 15 this blanks cells 16 to 25; with last at 12 the column is full and the loop
    // does not run.
    for (int k = last + 1; k % ColumnSize != 0; ++k) {
      CellPosition(k);
      console_.ClearToEndOfLine();
    }
  }
  console_.MoveCursor(1, KeyRow);
}

void SelectionDialog::ShowFilePage(int page) {
  int first = PageSize * page;
  int last = first + PageSize - 1 < listing_.lastFile ? first + PageSize - 1 : listing_.lastFile;
  ShowEntries(listing_.files, first, last);
}

void SelectionDialog::ShowSubdirList() { ShowEntries(listing_.subdirs, 0, listing_.lastSubdir); }

void SelectionDialog::NextPage() {
  ++page_;
  // With lastFile at 29, page 1 shows 26 to 29 and page 2 would start at 52, so it wraps to 0. An
  // empty list stays on page 0.
  if (PageSize * page_ > listing_.lastFile) page_ = 0;
  ShowFilePage(page_);
}

void SelectionDialog::Pick(std::uint8_t key) {
  result_.Assign(currentPath_.View());
  result_.Append(Backslash);
  // On page 1 the letter C gives index 26 + 2 = 28; Act has already checked the letter against
  // lastLetter_.
  result_.Append(listing_.files[PageSize * page_ + (key - 'A')].View());
  link_.SendString(result_);
  done_ = true;
}

void SelectionDialog::ChooseSubdir() {
  ShowSubdirList();
  std::uint8_t key = ReadLetterKey();
  if (link_.Stopped()) return;
  if (key >= 'A' && key <= lastLetter_) EnterSubdir(listing_.subdirs[key - 'A']);
}

// The path shown and sent is read back from DOS after the change, so it
// always names the directory that is really current: a change that fails
// leaves the old path. A directory whose path would not fit is not entered,
// since a cut path would name some other directory.
void SelectionDialog::EnterSubdir(const SubdirName& name) {
  platform::DosPath target;
  target.Assign(currentPath_.View());
  if (name == "..") {
    // From C:\A\B this leaves C:\A, and from C:\A it leaves C:. A root is stored without a
    // backslash, so none is found and there is no parent to enter.
    std::size_t cut = currentPath_.View().rfind('\\');
    if (cut == std::string_view::npos) return;
    target.Assign(currentPath_.View().substr(0, cut));
  } else {
    if (std::size_t{currentPath_.Length()} + 1 + name.Length() > PathCapacity) return;
    target.Append(Backslash);
    target.Append(name.View());
  }
  // To DOS a bare C: means the current directory of that drive, so the root needs its backslash.
  if (target.Back() == Colon) target.Append(Backslash);
  [[maybe_unused]] std::uint8_t dropped = dos_.ChangeDirectory(target.View());
  ReadCurrentPath();
}

void SelectionDialog::ChooseDrive() {
  console_.MoveCursor(1, PathRow);
  console_.ClearToEndOfLine();
  console_.WriteText(DrivePrompt);
  std::uint8_t key = ReadLetterKey();
  if (link_.Stopped()) return;
  console_.WriteChar(key);
  ChangeDrive(key);
}

void SelectionDialog::ChangeDrive(std::uint8_t letter) {
  if (letter < 'A' || letter > 'E') return;
  dos_.SelectDisk(static_cast<std::uint8_t>(letter - 'A'));
  // The path comes from DOS, not from the letter, so it shows whichever drive is current
  // afterwards.
  ReadCurrentPath();
}

}  // namespace filedialog
