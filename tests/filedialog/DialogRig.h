#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "filedialog/SelectionDialog.h"
#include "tests/fakes/MemoryDos.h"
#include "tests/fakes/TerminalRig.h"

namespace fakes {

// The selection dialog served as command 12 on the scripted line, the PC
// user played by the fake keyboard.
struct DialogRig {
  MemoryDos memory;
  platform::DosServices& dos = memory;
  TerminalRig rig;
  filedialog::SelectionDialog dialog{rig.link, rig.console, dos};

  DialogRig() {
    dialog.ServeOn(rig.commands);
    rig.uart.SetRecording(false);
  }

  // Types the keys and sends DC1, 12. True when the dialog answered; false
  // when it was left waiting for a further key, its screen as it then stood.
  bool Run(std::string_view keys) {
    for (char key : keys) rig.device.Type(static_cast<std::uint8_t>(key));
    rig.uart.ClearRecords();
    return rig.Play({0x11, 12}) != TerminalRig::KeysUsedUp;
  }

  // The counted string after the leading byte 1, or "?" when the bytes sent
  // are not exactly that.
  std::string Answer() const {
    const std::vector<std::uint8_t>& sent = rig.uart.Transmitted();
    if (sent.size() < 2 || sent[0] != 1 || sent.size() != 2u + sent[1]) return "?";
    return std::string(sent.begin() + 2, sent.end());
  }

  std::string Row(int row) const { return rig.Row(row); }
  std::string Path() {
    platform::DosPath directory;
    dos.CurrentDirectory(0, directory);
    return std::string(1, static_cast<char>('A' + dos.CurrentDisk())) + ":\\" + std::string(directory.View());
  }

  // Files F000.TXT ... in the current directory, added in name order.
  void AddFiles(int count, std::string_view directory = "C:\\") {
    for (int i = 0; i < count; ++i) memory.AddFile(std::string(directory) + Name(i));
  }
  static std::string Name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    return name;
  }
};

// A list row: the left cell from column 1, the right one from column 41.
inline std::string ListRow(std::string_view left, std::string_view right = {}) {
  std::string row(left);
  if (!right.empty()) {
    row.resize(40, ' ');
    row += right;
  }
  return FullRow(row);
}
inline std::string Entry(char letter, std::string_view name) {
  return std::string("<") + letter + ">    " + std::string(name);
}

}  // namespace fakes
