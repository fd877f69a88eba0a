/*
 * Checks the text that lists COM1 to COM4 and the serial devices found. The fixture builds small
 * dev and sys trees in a scratch directory, the tests fill them with nodes, UART types and by-id
 * links, and PortListing reads them through the roots it is given. The result is split into lines
 * and compared in order, so both the choice of devices and their sequence are fixed here.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/PortListing.h"
#include "tools/tmux/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;
using platform::linux_host::ComSetting;
using platform::linux_host::DeviceRoots;
using platform::linux_host::Identity;
using platform::linux_host::PortListing;

// The newline that ends the text produces no extra empty entry, so the line counts below are those
// of visible lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A /dev and a /sys of the test's own: plain files stand in for the device
// nodes, so their mode decides as a node's would.
class FakeDevices : public testing::Test {
 protected:
  void SetUp() override {
    // With an empty path the roots would become the real /dev and /sys. A fatal failure in SetUp
    // keeps the test body from running.
    ASSERT_FALSE(scratch_.Path().empty());
    roots_ = {scratch_.Path() + "/dev", scratch_.Path() + "/sys"};
    fs::create_directories(roots_.dev + "/serial/by-id");
    fs::create_directories(roots_.sys + "/class/tty");
  }
  void Node(const std::string& name, mode_t mode) {
    const std::string path = roots_.dev + "/" + name;
    std::ofstream(path) << "";
    // The mode is set afterwards because the umask would take bits away from a newly created file.
    chmod(path.c_str(), mode);
  }
  void Uart(const std::string& name, const std::string& type) {
    fs::create_directories(roots_.sys + "/class/tty/" + name);
    std::ofstream(roots_.sys + "/class/tty/" + name + "/type") << type << "\n";
  }
  // The target is stored as written and resolved from the by-id directory: ../../ttyUSB0 leads to
  // dev/ttyUSB0. It need not exist, which is how a dangling link is made.
  void ById(const std::string& name, const std::string& target) {
    fs::create_symlink(target, roots_.dev + "/serial/by-id/" + name);
  }
  std::string Dev(const std::string& name) const { return roots_.dev + "/" + name; }

  e2e::ScratchDirectory scratch_{"zeb-ports-"};
  DeviceRoots roots_;
  // Neither the owner of the fake nodes nor in their group: the bits for others decide.
  const Identity stranger_{getuid() + 4242, {}, {}};
};

TEST_F(FakeDevices, ComPortsAndTheDevicesFound) {
  Node("ttyUSB0", 0666);
  Node("ttyUSB1", 0600);
  Node("ttyACM0", 0666);
  Node("ttyS0", 0666);
  Node("ttyS1", 0666);
  Node("ttyS10", 0666);
  Node("ttyS2", 0666);
  Node("ttySX", 0666);
  Node("ttyprintk", 0666);
  Uart("ttyS0", "4");
  Uart("ttyS1", "0");  // a node without a UART
  Uart("ttyS10", "4");
  ById("usb-FTDI_FT232R_A1-if00-port0", "../../ttyUSB0");
  ById("usb-Gone-if00", "../../ttyUSB7");
  // The flag tells where the path comes from: true names the variable, such as ZEBTERM_COM2, and
  // false gives Voreinstellung.
  const std::array<ComSetting, 4> com = {{{Dev("ttyS0"), false},
                                          {roots_.dev + "/serial/by-id/usb-FTDI_FT232R_A1-if00-port0", true},
                                          {Dev("ttyUSB1"), true},
                                          {Dev("ttyS3"), false}}};
  const std::vector<std::string> lines = Lines(PortListing(com, roots_, stranger_));
  // Four nodes must stay out of the devices found: ttyS1 has type 0, ttyS2 has no type file, and
  // ttySX and ttyprintk have no number after ttyS. A port without access takes two lines, so COM4
  // stands at index 5.
  const std::vector<std::string> expected = {
      "COM1 bis COM4:",
      "  COM1  " + Dev("ttyS0") + " (Voreinstellung): Zugriff erlaubt",
      "  COM2  " + roots_.dev + "/serial/by-id/usb-FTDI_FT232R_A1-if00-port0 (ZEBTERM_COM2) -> " + Dev("ttyUSB0") +
          ": Zugriff erlaubt",
      "  COM3  " + Dev("ttyUSB1") + " (ZEBTERM_COM3): kein Zugriff (Besitzer ",
      "        Kein Zugriff auf " + Dev("ttyUSB1") + " (Besitzer ",
      "  COM4  " + Dev("ttyS3") + " (Voreinstellung): fehlt",
      "Gefundene serielle Ger\xc3\xa4te:",
      "  " + roots_.dev + "/serial/by-id/usb-FTDI_FT232R_A1-if00-port0 -> " + Dev("ttyUSB0") + ": Zugriff erlaubt",
      "  " + roots_.dev + "/serial/by-id/usb-Gone-if00 -> (Ziel fehlt): fehlt",
      "  " + Dev("ttyUSB0") + ": Zugriff erlaubt",
      "  " + Dev("ttyUSB1") + ": kein Zugriff (Besitzer ",
      "  " + Dev("ttyACM0") + ": Zugriff erlaubt",
      "  " + Dev("ttyS0") + ": Zugriff erlaubt",
      "  " + Dev("ttyS10") + ": Zugriff erlaubt",
  };
  ASSERT_EQ(lines.size(), expected.size()) << PortListing(com, roots_, stranger_);
  // Compares beginnings only, because the owner and group that follow depend on who runs the test.
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
  // Not allowed: the mode is named, and the remedy fits it.
  EXPECT_NE(lines[3].find("Rechte -rw-------)"), std::string::npos) << lines[3];
  EXPECT_NE(lines[4].find("Abhilfe: "), std::string::npos) << lines[4];
  // Mode 0600 gives the group nothing, so joining it would not help and must not be suggested.
  EXPECT_EQ(lines[4].find("usermod"), std::string::npos) << lines[4];
}

TEST_F(FakeDevices, NoDevicesAtAll) {
  const std::array<ComSetting, 4> com = {{{Dev("ttyS0"), false}, {Dev("ttyS1"), false}, {Dev("ttyS2"), false},
                                          {"/dev/\x1b[2J", true}}};
  const std::vector<std::string> lines = Lines(PortListing(com, roots_, stranger_));
  // Two headings, four COM ports and the line that says there are none make 7.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[4], "  COM4  /dev/?[2J (ZEBTERM_COM4): fehlt");  // a setting cannot act on the terminal
  EXPECT_EQ(lines[6], "  keine");
}

}  // namespace
