// Any name the remote system can send, through every DOS call that takes a
// name: nothing outside the drive's root may be created, changed or removed,
// and every name the layer gives back is a DOS name on a mapped drive.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/ConsoleStream.h"
#include "platform/linux/LinuxDos.h"

namespace {

namespace fs = std::filesystem;
using platform::linux_host::LinuxDos;

// Hands out a key at once on each read, so a name that leads to the console cannot leave a run
// waiting for input.
class QuietConsole : public platform::ConsoleStream {
 public:
  void Put(std::uint8_t) override {}
  std::uint8_t GetKey() override { return 0x1A; }
  bool Ended() const override { return false; }
};

// dos is built with a reference to console and is declared after it, so it is destroyed first.
struct World {
  fs::path top;
  fs::path root;
  fs::path outside;
  QuietConsole console;
  std::unique_ptr<LinuxDos> dos;

  World() {
    // mkdtemp writes the final name into the pattern, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zebfuzz-XXXXXX";
    top = mkdtemp(pattern);
    root = top / "drive";
    outside = top / "outside";
    fs::create_directories(outside / "inner");
    std::ofstream(outside / "secret.txt") << "secret";
    Reset();
  }
  ~World() { fs::remove_all(top); }

  // The drive is laid anew now and then, so what earlier inputs created does
  // not pile up and slow every walk.
  void Reset() {
    // The layer goes before the tree it works on and is built again once the new tree stands, so
    // no state from the old one is carried over.
    dos.reset();
    fs::remove_all(root);
    fs::create_directories(root / "texte" / "briefe");
    std::ofstream(root / "texte" / "brief.txt") << "inside";
    // The links are ways out for names to try: to a directory, to a file, and by a relative path
    // that climbs from briefe through texte and drive to top. drinnen stays inside the drive.
    fs::create_symlink(outside, root / "hinaus");
    fs::create_symlink(outside / "secret.txt", root / "texte" / "geheim.txt");
    fs::create_symlink("../../..", root / "texte" / "briefe" / "hoch");
    fs::create_directory_symlink(root / "texte", root / "drinnen");
    platform::linux_host::DosDrives::Roots roots;
    roots[2] = root.string();
    dos = std::make_unique<LinuxDos>(roots, root.string(), console, nullptr);
  }

  // What lies outside the drive, as names and contents.
  std::string Snapshot() const {
    std::string picture;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
      const fs::directory_entry& entry = *it;
      if (entry.path() == root) {
        // Keeps the walk out of the drive, whose contents may change freely; this has to happen
        // before the iterator moves on.
        it.disable_recursion_pending();
        continue;
      }
      picture += entry.path().string();
      if (entry.is_regular_file()) {
        std::ifstream in(entry.path());
        picture += ':' + std::string(std::istreambuf_iterator<char>(in), {});
      }
      picture += '\n';
    }
    return picture;
  }
};

World& TheWorld() {
  static World world;
  return world;
}

// The shortest name allowed is a bare root such as "C:\". Only a whole ".." component aborts, in
// the middle or at the end.
void CheckDosName(const platform::DosPath& name) {
  std::string_view text = name.View();
  if (text.size() < 3 || text[0] < 'A' || text[0] > 'E' || text[1] != ':' || text[2] != '\\') std::abort();
  if (text.find("\\..\\") != std::string_view::npos || text.ends_with("\\..")) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& world = TheWorld();
  // Taken during the first call, before any name has reached the layer, and kept as the reference
  // for all later inputs.
  static const std::string before = world.Snapshot();
  if (size == 0 || size > 300) return 0;
  static int runs = 0;
  if (++runs % 200 == 0) world.Reset();
  std::uint8_t operation = data[0];
  std::string_view name(reinterpret_cast<const char*>(data + 1), size - 1);
  // Bound only after a possible Reset, which replaces the object; a reference taken earlier would
  // dangle.
  LinuxDos& dos = *world.dos;
  platform::DosPath path;

  switch (operation % 6) {
    case 0: {
      auto opened = dos.Open(name);
      if (opened.error == 0) {
        std::uint8_t byte = 'x';
        // Writes a byte so that a name that got through to a file outside shows up in the
        // snapshot.
        dos.Write(opened.value, {&byte, 1});
        dos.Close(opened.value);
      }
      break;
    }
    case 1: {
      auto created = dos.Create(name);
      if (created.error == 0) dos.Close(created.value);
      break;
    }
    case 2:
      dos.Delete(name);
      break;
    case 3:
      if (dos.TrueName(name, path) == 0) CheckDosName(path);
      break;
    case 4:
      if (dos.ChangeDirectory(name) == 0 && dos.CurrentDirectory(0, path) == 0 &&
          path.View().find("..") != std::string_view::npos) {
        std::abort();
      }
      break;
    default: {
      platform::FindRecord entry;
      // The empty body is enough: the search is walked to its end for what the layer does on the
      // way.
      for (std::uint8_t error = dos.FindFirst(name, 0x16, entry); error == 0; error = dos.FindNext(entry)) {
      }
      break;
    }
  }
  if (world.Snapshot() != before) {
    std::fprintf(stderr, "outside the drive changed\n");
    std::abort();
  }
  return 0;
}
