// An arbitrary byte stream from the remote system and arbitrary keys from the
// user, through the whole byte loop: every command with every argument, the
// file commands and the dialog on a real temporary drive.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "filedialog/SelectionDialog.h"
#include "platform/linux/LinuxDos.h"
#include "terminal/ConsoleStreamAdapter.h"
#include "terminal/FileSlotTable.h"
#include "terminal/PrinterChannel.h"
#include "tests/fakes/TerminalRig.h"

namespace {

namespace fs = std::filesystem;

struct Drive {
  fs::path root;
  int uses = 0;

  Drive() {
    char pattern[] = "/tmp/zebfuzz-loop-XXXXXX";
    root = mkdtemp(pattern);
    Fill();
  }
  ~Drive() { fs::remove_all(root); }

  // The drive is laid anew now and then, so what earlier inputs wrote does
  // not pile up and slow every search.
  void Fill() {
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    fs::create_directories(root / "texte" / "briefe");
    for (const char* name : {"a.txt", "brief.txt", "texte/b.txt", "Langer Name.text"}) {
      std::ofstream(root / name) << std::string(700, 'x');
    }
  }
};

// Keys: bytes below 0xF0 are characters; 0xF0 and above give an extended key
// whose scan code is the next byte.
void TypeKeys(fakes::FakeConsoleDevice& device, const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] >= 0xF0 && i + 1 < size) {
      device.TypeExtended(data[++i]);
    } else {
      device.Type(data[i]);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Drive drive;
  if (size == 0) return 0;
  if (++drive.uses % 500 == 0) drive.Fill();

  auto rig = std::make_unique<fakes::TerminalRig>();
  rig->uart.SetRecording(false);
  rig->uart.SetSilentReadLimit(4);
  terminal::ConsoleStreamAdapter consoleStream(rig->console);
  platform::linux_host::DosDrives::Roots roots;
  roots[2] = drive.root.string();
  platform::linux_host::LinuxDos dos(roots, drive.root.string(), consoleStream, nullptr);
  terminal::FileSlotTable slots(rig->link, dos);
  slots.ServeOn(rig->commands);
  terminal::PrinterChannel printer(dos, rig->link);
  printer.ServeOn(rig->commands);
  filedialog::SelectionDialog dialog(rig->link, rig->console, dos);
  dialog.ServeOn(rig->commands);

  std::size_t keyBytes = std::min<std::size_t>(data[0] % 64, size - 1);
  TypeKeys(rig->device, data + 1, keyBytes);
  std::vector<std::uint8_t> line(data + 1 + keyBytes, data + size);
  rig->console.ClearScreen();
  rig->Play(line);
  const platform::TextScreen& screen = rig->screen;
  if (screen.cursorColumn < 1 || screen.cursorColumn > 80 || screen.cursorRow < 1 || screen.cursorRow > 25) {
    std::abort();
  }
  return 0;
}
