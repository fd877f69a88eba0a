#pragma once

#include <cstdint>

#include "common/CountedString.h"
#include "filedialog/ScanDirectory.h"
#include "platform/DosServices.h"

namespace serial {
class SerialLink;
}
namespace terminal {
class Console;
class ExtendedCommands;
}  // namespace terminal

namespace filedialog {

// Command 12: the PC user picks a file for the remote system on a full
// screen, paging through the files of the current directory, moving through
// subdirectories and drives A to E. The answer is the file's full path, or
// the empty string after ESC. The current drive and directory stay where the
// user left them, so the remote system's relative names resolve there.
class SelectionDialog {
 public:
  using ResultPath = common::CountedString<80>;

  SelectionDialog(serial::SerialLink& link, terminal::Console& console, platform::DosServices& dos);

  void ServeOn(terminal::ExtendedCommands& commands);
  void SelectFile();

  const SubdirName& CurrentPath() const { return currentPath_; }
  const DirectoryListing& Listing() const { return listing_; }

 private:
  std::uint8_t ReadLetterKey();
  void Act(std::uint8_t key);
  void Redraw();
  void ReadCurrentPath();
  void DrawHeader();
  void CellPosition(int index);
  void ShowFilePage(int page);
  void ShowSubdirList();
  template <class Names>
  void ShowEntries(const Names& names, int first, int last);
  void NextPage();
  void Pick(std::uint8_t key);
  void ChooseSubdir();
  void EnterSubdir(const SubdirName& name);
  void ChooseDrive();
  void ChangeDrive(std::uint8_t letter);

  serial::SerialLink& link_;
  terminal::Console& console_;
  platform::DosServices& dos_;

  SubdirName currentPath_;
  DirectoryListing listing_;
  std::int16_t page_ = 0;
  std::uint8_t lastLetter_ = 'A' - 1;  // one below A: no letter answers
  std::int32_t freeSpace_ = -1;
  bool redraw_ = false;
  bool done_ = false;
  ResultPath result_;
};

}  // namespace filedialog
