/*
 * Checks that FaultyDos passes calls through to the real file system until a planned fault is due.
 * Faults are set per operation and call number, and Heal removes them.
 */
#include "DosFixture.h"
#include "tests/fakes/FaultyDos.h"

namespace dostest {
namespace {

using fakes::FaultyDos;

TEST_F(DosTest, FaultyDosInjectsShortWritesAndErrorsOnTheNthCall) {
  FaultyDos faulty(Dos());
  auto file = faulty.Create("VOLL.TXT");
  ASSERT_EQ(file.error, 0);
  std::string block(512, 'b');
  // The second write takes 100 bytes and reports no error, so the file ends at 512 + 100 + 512 =
  // 1124 bytes.
  faulty.ShortWriteOn(2, 100);
  EXPECT_EQ(faulty.Write(file.value, Bytes(block)).value, 512);
  auto shortWrite = faulty.Write(file.value, Bytes(block));
  EXPECT_EQ(shortWrite.error, 0);
  EXPECT_EQ(shortWrite.value, 100);
  EXPECT_EQ(faulty.Write(file.value, Bytes(block)).value, 512);
  EXPECT_EQ(fs::file_size(driveC / "VOLL.TXT"), 1124u);

  // Without a fourth argument the fault strikes once, and the next read succeeds.
  faulty.FailOn(FaultyDos::Operation::Read, 1, 161);
  faulty.Seek(file.value, 0);
  std::array<std::uint8_t, 16> buffer{};
  EXPECT_EQ(faulty.Read(file.value, buffer).error, 161);
  EXPECT_EQ(faulty.Read(file.value, buffer).error, 0);

  // With true as the last argument the fault stays for later calls.
  faulty.FailOn(FaultyDos::Operation::Open, 1, 152, true);
  EXPECT_EQ(faulty.Open("VOLL.TXT").error, 152);
  EXPECT_EQ(faulty.Open("VOLL.TXT").error, 152);
  faulty.FailOn(FaultyDos::Operation::FreeSpace, 2, 152);
  EXPECT_GT(faulty.FreeSpace(0), 0);
  EXPECT_EQ(faulty.FreeSpace(0), -1);
  faulty.Heal();
  EXPECT_EQ(faulty.Open("VOLL.TXT").error, 0);
  // Calls that were made to fail are counted too: two failed opens and one good one.
  EXPECT_EQ(faulty.Calls(FaultyDos::Operation::Open), 3);
}

}  // namespace
}  // namespace dostest
