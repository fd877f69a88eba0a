/*
 * Gives the DOS tests a scratch directory on the host, fake devices and short helpers for moving
 * file contents. SetUp builds the tree, Dos() then creates the LinuxDos object from the fixture's
 * current settings, and ReadAll and Contents work through that object, so Dos() has to come first.
 * LinuxDos sends its console and printer traffic to the two fakes, which keep it in public fields
 * for the tests to compare. TearDown removes the tree again, even where a test took permissions
 * away.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ConsoleStream.h"
#include "platform/linux/LinuxDos.h"
#include "platform/linux/PrinterDevice.h"

namespace dostest {

namespace fs = std::filesystem;
using platform::DosHandle;
using platform::linux_host::LinuxDos;

// Output collects in shown and input is taken from keys, so a test can queue its typing ahead and
// no read ever blocks.
class FakeConsoleStream : public platform::ConsoleStream {
 public:
  void Put(std::uint8_t byte) override { shown.push_back(static_cast<char>(byte)); }
  // Ctrl-Z once the typed keys are used up: the end of console input; or,
  // once the program ends there, nothing at all.
  std::uint8_t GetKey() override {
    if (keys.empty()) {
      // With endsWhenUsedUp set, the 0 returned is no key; a reader has to ask Ended() to tell.
      // The flag then stays set until a test clears it, even if more keys are typed.
      ended = endsWhenUsedUp;
      return ended ? std::uint8_t{0} : std::uint8_t{0x1A};
    }
    std::uint8_t key = static_cast<std::uint8_t>(keys.front());
    keys.pop_front();
    return key;
  }
  bool Ended() const override { return ended; }
  void Type(const std::string& text) { keys.insert(keys.end(), text.begin(), text.end()); }

  std::string shown;
  std::deque<char> keys;
  bool endsWhenUsedUp = false;
  bool ended = false;
};

// Jobs are kept after closing, so that a test can look at their bytes at the end.
class FakePrinter : public platform::linux_host::PrinterDevice {
 public:
  std::uint8_t OpenJob(int& job) override {
    // A refused job leaves no entry behind, so the size of jobs counts successful opens only.
    if (openError != 0) return openError;
    // The job number is the index in jobs: the first is 0, and it is taken before the new entry is
    // added.
    job = static_cast<int>(jobs.size());
    jobs.emplace_back();
    return 0;
  }
  std::uint8_t WriteJob(int job, std::span<const std::uint8_t> bytes) override {
    // at() throws for a number that OpenJob never gave out, so a mixed-up job shows at once.
    jobs.at(static_cast<std::size_t>(job)).append(bytes.begin(), bytes.end());
    ++writes;
    return 0;
  }
  std::uint8_t CloseJob(int) override {
    ++closed;
    return 0;
  }

  std::uint8_t openError = 0;
  std::vector<std::string> jobs;
  int writes = 0;
  int closed = 0;
};

// This is a view and not a copy, so the string must outlive it. A temporary is fine within a
// single call but must not be kept. A plain literal is cut at its first NUL.
inline std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

inline void WriteHostFile(const fs::path& path, const std::string& content) {
  // Replaces any earlier content. The stream is closed at the end of the statement, so the file is
  // complete before the next call.
  std::ofstream(path, std::ios::binary) << content;
}

inline std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch tree: drive C and D roots, and beside them a directory that no
// DOS name may reach.
class DosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zebdos-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so pattern holds the real path
    // afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    base = pattern;
    driveC = base / "c";
    driveD = base / "d";
    outside = base / "outside";
    for (const fs::path& dir : {driveC, driveD, outside, outside / "dir"}) fs::create_directories(dir);
    WriteHostFile(outside / "secret.txt", "secret");
    WriteHostFile(outside / "dir" / "inner.txt", "inner");
  }

  void TearDown() override {
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(base, error)) {
      // Directories without permissions could not be emptied. Links are skipped because
      // fs::permissions would follow them and change the target.
      if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(base, error);
  }

  // Reads extraRoot and withPrinter at this moment, so later changes have no effect. A second call
  // destroys the earlier object, and references to it become invalid.
  LinuxDos& Dos(const fs::path& start = {}) {
    platform::linux_host::DosDrives::Roots roots;
    // The index is the drive counted from A as 0, so 2 is C, 3 is D and 4 is E.
    roots[2] = driveC.string();
    roots[3] = driveD.string();
    if (extraRoot) roots[4] = extraRoot->string();
    dos = std::make_unique<LinuxDos>(roots, (start.empty() ? driveC : start).string(), console,
                                     withPrinter ? &printer : nullptr);
    return *dos;
  }

  std::string ReadAll(DosHandle handle) {
    std::string text;
    std::array<std::uint8_t, 512> block{};
    while (true) {
      auto result = dos->Read(handle, block);
      EXPECT_EQ(result.error, 0);
      // A short block does not end the loop, only a read of 0 does: 700 bytes arrive as 512, 188
      // and 0.
      if (result.error != 0 || result.value == 0) return text;
      text.append(block.begin(), block.begin() + result.value);
    }
  }

  // The whole file behind a DOS name, or "<error n>".
  std::string Contents(std::string_view name) {
    auto opened = dos->Open(name);
    if (opened.error != 0) return "<error " + std::to_string(opened.error) + ">";
    std::string text = ReadAll(opened.value);
    // Without this, repeated calls would use up the limited handles.
    dos->Close(opened.value);
    return text;
  }

  fs::path base, driveC, driveD, outside;
  std::optional<fs::path> extraRoot;
  FakeConsoleStream console;
  FakePrinter printer;
  bool withPrinter = true;
  // Declared last and so destroyed first, while the console and printer handed to it still exist.
  std::unique_ptr<LinuxDos> dos;
};

}  // namespace dostest
