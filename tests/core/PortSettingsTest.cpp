/*
 * Checks how the command tail is turned into a serial port and speed, and what the terminal does
 * when the tail is refused. ReadPortSettings returns an empty optional for a bad tail.
 * Terminal.Run must then print its message and end before it touches the screen or the UART.
 */
#include <gtest/gtest.h>

#include <optional>

#include "tests/fakes/TerminalRig.h"

namespace {

struct SettingsCase {
  const char* tail;
  std::uint16_t baseAddress;
  std::uint16_t divisor;
  const char* portName;
  const char* baudText;
};

class PortSettingsAccepted : public testing::TestWithParam<SettingsCase> {};

TEST_P(PortSettingsAccepted, SetsPortAndSpeed) {
  const SettingsCase& c = GetParam();
  std::optional<serial::PortSettings> settings = serial::ReadPortSettings(c.tail);
  // Must stop the test here, since the lines below dereference the optional.
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->baseAddress, c.baseAddress);
  EXPECT_EQ(settings->divisor, c.divisor);
  EXPECT_EQ(settings->portName, c.portName);
  EXPECT_EQ(settings->baudText, c.baudText);
}

// The divisor is 115200 divided by the speed: 19200 gives 6 and 57600 gives 2. Port and speed may
// come in either order, and whichever is missing stays at COM1 or 19200. Of two speeds the later
// one wins. In "1 2 x" the third word is ignored, while an x among the first two is refused.
INSTANTIATE_TEST_SUITE_P(Table, PortSettingsAccepted,
                         testing::Values(SettingsCase{"", 0x3F8, 6, "COM1", "19200"},
                                         SettingsCase{"1", 0x3F8, 6, "COM1", "19200"},
                                         SettingsCase{"2", 0x2F8, 6, "COM2", "19200"},
                                         SettingsCase{"3", 0x3E8, 6, "COM3", "19200"},
                                         SettingsCase{"4", 0x2E8, 6, "COM4", "19200"},
                                         SettingsCase{"9600", 0x3F8, 12, "COM1", "9600"},
                                         SettingsCase{"38400", 0x3F8, 3, "COM1", "38400"},
                                         SettingsCase{"57600 2", 0x2F8, 2, "COM2", "57600"},
                                         SettingsCase{"2 57600", 0x2F8, 2, "COM2", "57600"},
                                         SettingsCase{"9600 19200", 0x3F8, 6, "COM1", "19200"},
                                         SettingsCase{"1 2 x", 0x2F8, 6, "COM2", "19200"},
                                         SettingsCase{" \t 4\t\t9600  ", 0x2E8, 12, "COM4", "9600"}));

class PortSettingsRefused : public testing::TestWithParam<const char*> {};

TEST_P(PortSettingsRefused, WritesMessageAtCursorAndEndsWithZero) {
  EXPECT_FALSE(serial::ReadPortSettings(GetParam()));
  fakes::TerminalRig rig;
  EXPECT_EQ(rig.terminal.Run(GetParam()), 0);
  const std::string expected = "\r\n\r\nParameter nicht erlaubt\r\n\r\n";
  EXPECT_EQ(std::string(rig.device.teletype.begin(), rig.device.teletype.end()), expected);
  // The beeps are counted by the device and do not appear as bytes in the teletype text.
  EXPECT_EQ(rig.device.beeps, 2);
  EXPECT_EQ(rig.device.takeOvers, 0);
  EXPECT_TRUE(rig.uart.Accesses().empty());
}

// Words must match exactly: a leading zero, a port name in place of its number, or a port outside
// 1 to 4 is refused, even beside a valid word.
INSTANTIATE_TEST_SUITE_P(Table, PortSettingsRefused,
                         testing::Values("COM1", "com1", "09600", "5", "2 x", "x 2", "57600 0"));

}  // namespace
