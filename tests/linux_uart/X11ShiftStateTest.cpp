/*
 * Tests X11ShiftState against a real X server started just for the test. VirtualDisplay runs Xvfb
 * and learns its display number through a pipe, and FakeKeyboard presses keys over a second
 * connection. The test then reads the modifiers, stops the server and reads again. Where Xvfb or
 * the X test library is not available, the test is skipped.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Uart8250.h"
#include "platform/linux/X11ShiftState.h"

namespace linux_uart_test {
namespace {

using namespace platform::uart8250;
using platform::linux_host::X11ShiftState;

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (std::size_t from = 0; from <= dirs.size();) {
    std::size_t to = dirs.find(':', from);
    // The last directory has no colon after it, so it ends at the string's end. For
    // "/usr/bin:/bin" from goes 0, 9, 14, and 14 is past the size of 13, which ends the loop.
    if (to == std::string::npos) to = dirs.size();
    if (access((dirs.substr(from, to - from) + "/" + program).c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

// Key presses made through the XTEST extension on a connection of the test's own.
class FakeKeyboard {
 public:
  explicit FakeKeyboard(const std::string& display) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    // Without the libraries display_ stays null, and Works reports that to the test.
    if (x11 == nullptr || xtst == nullptr) return;
    auto open = reinterpret_cast<void* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
    keycode_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11, "XKeysymToKeycode"));
    flush_ = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XSync"));
    close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11, "XCloseDisplay"));
    fake_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst, "XTestFakeKeyEvent"));
    // The display is opened only once all the functions were found, so a display that is not null
    // means they can all be called.
    if (open && keycode_ && flush_ && close_ && fake_) display_ = open(display.c_str());
  }
  ~FakeKeyboard() {
    if (display_ != nullptr) close_(display_);
  }
  bool Works() const { return display_ != nullptr; }
  void Key(unsigned long keysym, bool down) {
    // Needs Works to be true. The server takes keycodes, which depend on its keymap, so the keysym
    // is translated on each call; the final 0 asks for no delay.
    fake_(display_, keycode_(display_, keysym), down ? 1 : 0, 0);
    flush_(display_);
  }

  static constexpr unsigned long ShiftL = 0xFFE1, ShiftR = 0xFFE2, ControlL = 0xFFE3;

 private:
  void* display_ = nullptr;
  unsigned char (*keycode_)(void*, unsigned long) = nullptr;
  int (*flush_)(void*) = nullptr;
  int (*close_)(void*) = nullptr;
  int (*fake_)(void*, unsigned, int, unsigned long) = nullptr;
};

// A private X server on a local socket, with a display number of its own choosing.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x200x24",
             static_cast<char*>(nullptr));
      // Reached only if Xvfb could not be started. _exit leaves the child without running the exit
      // handlers copied from the test program.
      _exit(127);
    }
    // The parent must give up its write end. Otherwise a child that dies early would not end the
    // pipe, and the poll would last its full ten seconds.
    close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    // One byte is kept back in the read, so the zero-filled buffer stays terminated. An answer of
    // "99" and a newline becomes ":99".
    char number[16] = {};
    if (poll(&wait, 1, 10000) > 0 && read(ready[0], number, sizeof number - 1) > 0) {
      name_ = ":" + std::to_string(std::atoi(number));
    }
    close(ready[0]);
  }
  ~VirtualDisplay() { Stop(); }
  void Stop() {
    // Covers a failed fork and a second call. kill with 0 or -1 would signal many processes
    // instead of one.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& Name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

TEST(X11ShiftState, ModifiersOfARealDisplayAndItsLoss) {
  if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is needed";
  VirtualDisplay display;
  ASSERT_FALSE(display.Name().empty());
  auto user = std::make_unique<FakeKeyboard>(display.Name());
  if (!user->Works()) GTEST_SKIP() << "libXtst is needed";
  auto keys = X11ShiftState::Open(display.Name().c_str());
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->Read(), 0);

  user->Key(FakeKeyboard::ShiftR, true);
  user->Key(FakeKeyboard::ControlL, true);
  EXPECT_EQ(keys->Read(), ShiftRight | ShiftCtrl);
  user->Key(FakeKeyboard::ShiftL, true);
  EXPECT_EQ(keys->Read(), AbortChord);
  user->Key(FakeKeyboard::ShiftR, false);
  EXPECT_EQ(keys->Read(), ShiftLeft | ShiftCtrl);
  user->Key(FakeKeyboard::ShiftL, false);
  user->Key(FakeKeyboard::ControlL, false);

  // The display going away must not end the program.
  user.reset();
  display.Stop();
  EXPECT_EQ(keys->Read(), 0);
  // The first read meets the lost connection; the second shows that the source stays usable and
  // reports no keys.
  EXPECT_EQ(keys->Read(), 0);
}

TEST(X11ShiftState, UnreachableDisplayIsNoSource) {
  // The process id picks a number from 4000 to 4999; 12345 gives ":4345". If a socket for it
  // exists, the test is skipped.
  std::string name = ":" + std::to_string(4000 + getpid() % 1000);
  if (std::filesystem::exists("/tmp/.X11-unix/X" + name.substr(1))) GTEST_SKIP();
  EXPECT_EQ(X11ShiftState::Open(name.c_str()), nullptr);
}

}  // namespace
}  // namespace linux_uart_test
