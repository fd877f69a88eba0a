/*
 * Exercises the names and handles of LinuxDos that stand for devices: the null device, the printer
 * and the console. The bytes written end up in the fake printer and fake console of DosTest, where
 * the tests compare them, and console input comes from keys queued with Type. Device information
 * carries the state of a handle: bit 0x80 marks a device and bit 0x20 switches it to raw mode,
 * which changes how console reads behave. Settings such as withPrinter must be made before Dos()
 * is called.
 */
#include "DosFixture.h"

namespace dostest {
namespace {

using namespace std::string_literals;

TEST_F(DosTest, NulSwallowsWritesAndReadsAsEmpty) {
  // The directory has to exist, because a device name behind a missing path is refused.
  fs::create_directories(driveC / "texte");
  LinuxDos& d = Dos();
  for (const char* name : {"NUL", "nul.txt", "C:\\TEXTE\\NUL.TXT", "texte\\Nul"}) {
    auto opened = d.Open(name);
    ASSERT_EQ(opened.error, 0) << name;
    // All four bytes count as written although they go nowhere.
    EXPECT_EQ(d.Write(opened.value, Bytes("gone")).value, 4);
    std::array<std::uint8_t, 8> buffer{};
    EXPECT_EQ(d.Read(opened.value, buffer).value, 0);
    EXPECT_EQ(d.GetDeviceInfo(opened.value).value & 0x80, 0x80);
    EXPECT_EQ(d.Close(opened.value), 0);
  }
  EXPECT_TRUE(fs::is_empty(driveC / "texte"));
}

TEST_F(DosTest, PrinterNamesReachThePrinterOneJobPerOpen) {
  LinuxDos& d = Dos();
  for (const char* name : {"PRN", "LPT1", "c:\\lpt1.txt", "LPT1:"}) {
    auto opened = d.Create(name);
    ASSERT_EQ(opened.error, 0) << name;
    // The length is given because the first byte is a NUL, which would otherwise end the string at
    // once. The carriage return, Ctrl-Z and 0xFF must also reach the printer unchanged.
    std::string bytes("\x00\x0D\x1A\xFF", 4);
    EXPECT_EQ(d.Write(opened.value, Bytes(bytes)).value, 4);
    EXPECT_EQ(d.Close(opened.value), 0);
  }
  ASSERT_EQ(printer.jobs.size(), 4u);
  EXPECT_EQ(printer.jobs[3], "\x00\x0D\x1A\xFF"s);
  // One close per job shows that closing the DOS handle also ends the print job.
  EXPECT_EQ(printer.closed, 4);
  printer.openError = 152;
  // The error of the printer device is handed on to the DOS caller as it is.
  EXPECT_EQ(d.Create("PRN").error, 152);
}

TEST_F(DosTest, NoPrinterConfiguredMeansNotReady) {
  withPrinter = false;
  LinuxDos& d = Dos();
  // The same 152 is reported for a drive whose directory is missing.
  EXPECT_EQ(d.Create("LPT1").error, 152);
  EXPECT_EQ(d.Open("AUX").error, 5);
  EXPECT_TRUE(fs::is_empty(driveC));
}

TEST_F(DosTest, RawModeIsSettableForDevicesOnly) {
  WriteHostFile(driveC / "a.txt", "a");
  LinuxDos& d = Dos();
  auto printerHandle = d.Create("LPT1");
  auto info = d.GetDeviceInfo(printerHandle.value);
  ASSERT_EQ(info.error, 0);
  // The mask covers both bits, so 0x80 means a device that is not in raw mode yet.
  EXPECT_EQ(info.value & 0xA0, 0x80);
  // Masking with 0xFF clears the upper byte that GetDeviceInfo may have filled, since
  // SetDeviceInfo refuses a value with any bit set there.
  EXPECT_EQ(d.SetDeviceInfo(printerHandle.value, static_cast<std::uint16_t>((info.value | 0x20) & 0xFF)), 0);
  EXPECT_EQ(d.GetDeviceInfo(printerHandle.value).value & 0x20, 0x20);
  EXPECT_EQ(d.SetDeviceInfo(printerHandle.value, 0x8020), 1);  // DOS wants the upper byte clear

  auto file = d.Open("A.TXT");
  // For a file the low bits hold the drive, with A as 0 and so C as 2. Bit 0x40 means not written
  // yet, and the write below clears it.
  EXPECT_EQ(d.GetDeviceInfo(file.value).value, 0x40 | 2);  // drive C, not written yet
  d.Write(file.value, Bytes("b"));
  EXPECT_EQ(d.GetDeviceInfo(file.value).value, 2);
  EXPECT_EQ(d.GetDeviceInfo(platform::StandardOutput).value & 0x83, 0x83);
}

TEST_F(DosTest, StandardHandlesAreTheConsole) {
  LinuxDos& d = Dos();
  EXPECT_EQ(d.Open("").value, platform::StandardInput);
  EXPECT_EQ(d.Create("").value, platform::StandardOutput);
  // The result counts the bytes taken, not the columns shown: the TAB is one byte here but becomes
  // six blanks after "ab".
  EXPECT_EQ(d.Write(platform::StandardOutput, Bytes("ab\tc\r\n\a\x01")).value, 8);
  EXPECT_EQ(console.shown, std::string("ab      c\r\n\a\x01"));  // TAB to column 8, the rest unchanged
  EXPECT_EQ(d.Close(platform::StandardOutput), 0);
  // Closing a standard handle reports success but leaves it usable.
  EXPECT_EQ(d.Write(platform::StandardOutput, Bytes("x")).value, 1);

  // Cooked input: a line with echo and editing, handed out in pieces.
  console.shown.clear();
  // The backspace removes the x, so the line is "hallo" plus CR and LF, seven bytes in all. The
  // buffer takes four and the next read gets the other three without waiting for new keys.
  console.Type("hallx\bo\r");
  std::array<std::uint8_t, 4> piece{};
  ASSERT_EQ(d.Read(platform::StandardInput, piece).value, 4);
  EXPECT_EQ(std::string(piece.begin(), piece.end()), "hall");
  ASSERT_EQ(d.Read(platform::StandardInput, piece).value, 3);
  EXPECT_EQ(std::string(piece.begin(), piece.begin() + 3), "o\r\n");
  // Backspace is echoed as back, blank, back, which wipes the character from the screen.
  EXPECT_EQ(console.shown, "hallx\b \bo\r\n");
  // Ctrl-Z on an empty line is the end of the input.
  EXPECT_EQ(d.Read(platform::StandardInput, piece).value, 0);

  // Raw input takes keys as they come, without echo.
  console.shown.clear();
  // 0xD3 with the raw bit added is 0xF3; the upper byte stays clear as required.
  ASSERT_EQ(d.SetDeviceInfo(platform::StandardInput, 0x00D3 | 0x20), 0);
  // In cooked mode the CR would end the line and the backspace would edit it. Raw mode hands both
  // over as plain bytes.
  console.Type("\x1b\r\x08z");
  ASSERT_EQ(d.Read(platform::StandardInput, piece).value, 4);
  EXPECT_EQ(std::string(piece.begin(), piece.end()), "\x1b\r\x08z");
  EXPECT_EQ(console.shown, "");

  auto con = d.Open("CON");
  ASSERT_EQ(con.error, 0);
  d.Write(con.value, Bytes("!"));
  EXPECT_EQ(console.shown, "!");
  EXPECT_EQ(d.Write(3, Bytes("aux")).error, 5);
}

// The program ends while a read of the console waits for keys: the read
// returns with what it has instead of waiting for ever.
TEST_F(DosTest, AConsoleReadEndsWithTheProgram) {
  LinuxDos& d = Dos();
  // With this set, the fake console reports the end of the program once the keys run out, instead
  // of sending Ctrl-Z.
  console.endsWhenUsedUp = true;
  std::array<std::uint8_t, 8> piece{};
  console.Type("hal");
  EXPECT_EQ(d.Read(platform::StandardInput, piece).value, 0) << "a cut line is no line";
  ASSERT_EQ(d.SetDeviceInfo(platform::StandardInput, 0x00D3 | 0x20), 0);
  // The fake keeps its ended state after the first read, so it is reset by hand before new keys
  // are typed.
  console.ended = false;
  console.Type("xy");
  // Two keys out of eight wanted: a raw read keeps what has arrived, and the 0 that GetKey returns
  // at the end is not counted.
  EXPECT_EQ(d.Read(platform::StandardInput, piece).value, 2);
  EXPECT_EQ(std::string(piece.begin(), piece.begin() + 2), "xy");
}

}  // namespace
}  // namespace dostest
