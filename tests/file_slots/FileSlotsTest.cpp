/*
 * Drives the file commands end to end: a test prepares files on the in-memory DOS, plays command
 * bytes through the scripted UART, and checks the reply, the status and what is left on disk. The
 * rig's Open, Create, Close, Erase and Write return the status straight from the slot table. Read
 * returns the reply bytes instead, so its outcome must be fetched with Status before another file
 * command replaces it. Status itself goes over the line as command 9 and leaves the value alone.
 * Slots and disk live in the rig, so no test sees another's files.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/file_slots/FileSlotRig.h"

namespace {

using fakes::FileSlotRig;
using fakes::FullRow;
using fakes::MemoryDos;
using fakes::Pattern;
using terminal::StatusNotOpen;
using terminal::StatusShortRead;
using terminal::StatusShortWrite;
using Bytes = std::vector<std::uint8_t>;

const Bytes Zeros(std::size_t n) { return Bytes(n, 0); }

TEST(GetStatus, StartsAtZeroAndReadingLeavesIt) {
  FileSlotRig f;
  EXPECT_EQ(f.Command({9}), Bytes{0});
  // Closing a slot that was never opened is the shortest way to a nonzero status; it is then
  // fetched twice to show that fetching does not reset it.
  f.Close(3);
  EXPECT_EQ(f.Command({9}), Bytes{StatusNotOpen});
  EXPECT_EQ(f.Command({9}), Bytes{StatusNotOpen});
}

// Every command takes exactly its bytes and sends exactly its reply whatever
// the slot: an open one, a closed one, and numbers beyond the table. The
// probe 'Z' after the command must land on the screen as the only text.
struct CountCase {
  const char* name;
  Bytes command;  // after DC1, slot byte at index 1
  // Number of bytes the PC must send back, the same for success and failure.
  std::size_t reply;
};

class ByteCount : public testing::TestWithParam<std::tuple<CountCase, std::uint8_t>> {};

TEST_P(ByteCount, IsTheSameForEverySlotAndOutcome) {
  auto [c, slot] = GetParam();
  FileSlotRig f;
  f.PutFile("DATA.BIN", Pattern(1024));
  // Only slot 0 is open, so the slot values of the table cover a command that can work, slots not
  // open, and numbers past the end (21 and 255).
  ASSERT_EQ(f.Open(0, "DATA.BIN"), 0);
  f.rig.console.ClearScreen();
  Bytes stream = c.command;
  // GetStatus is a single byte with no slot to replace, so it is played unchanged for each slot
  // value.
  if (stream.size() > 1) stream[1] = slot;
  stream.push_back('Z');
  Bytes reply = f.Command(stream);
  EXPECT_EQ(reply.size(), c.reply);
  // A command that took too few bytes would leave some of them to be handled as ordinary input
  // before the 'Z'; one that took too many would swallow the 'Z'.
  EXPECT_EQ(f.rig.Row(1), FullRow("Z"));
  EXPECT_EQ(f.rig.uart.Pending(), 0u);
}

// Code 4, slot, block number 0x0001 with the high byte first, then 512 data bytes: 516 bytes in
// all.
Bytes WriteCommand() {
  Bytes bytes = {4, 0, 0, 1};
  bytes.insert(bytes.end(), 512, 'd');
  return bytes;
}
// The length travels in one byte, so it must not exceed 255; a larger value would announce fewer
// characters than are appended.
Bytes NameCommand(std::uint8_t code, std::size_t length) {
  Bytes bytes = {code, 0, static_cast<std::uint8_t>(length)};
  bytes.insert(bytes.end(), length, 'n');
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ByteCount,
    testing::Combine(testing::Values(CountCase{"ReadBlock", {3, 0, 0, 1}, 512}, CountCase{"WriteBlock", WriteCommand(), 0},
                                     CountCase{"OpenFile", NameCommand(5, 255), 0},
                                     CountCase{"CreateFile", NameCommand(6, 100), 0},
                                     CountCase{"CreateEmptyName", NameCommand(6, 0), 0},
                                     CountCase{"CloseFile", {7, 0}, 0}, CountCase{"EraseFile", {8, 0}, 0},
                                     CountCase{"GetStatus", {9}, 1}),
                     testing::Values(0, 1, 20, 21, 255)),
    [](const auto& p) { return std::string(std::get<0>(p.param).name) + "Slot" + std::to_string(std::get<1>(p.param)); });

TEST(ReadBlock, SevenHundredByteFileGivesAFullBlockThenTheRestThenNothing) {
  FileSlotRig f;
  Bytes file = Pattern(700);
  f.PutFile("TEXT.DAT", file);
  f.PutFile("OTHER.DAT", Bytes(512, 0xAA));
  ASSERT_EQ(f.Open(0, "TEXT.DAT"), 0);
  ASSERT_EQ(f.Open(1, "OTHER.DAT"), 0);

  // 700 bytes are one full block and 188 more. Block 1 therefore holds 188 file bytes and 324
  // zeros, and block 2 starts at 1024, past the end, so it is all zeros.
  EXPECT_EQ(f.Read(0, 0), Bytes(file.begin(), file.begin() + 512));
  EXPECT_EQ(f.Status(), 0);
  EXPECT_EQ(f.Read(1, 0), Bytes(512, 0xAA));  // fills the buffer before the short read
  Bytes tail(file.begin() + 512, file.end());
  tail.resize(512, 0);  // what the read did not fill is zeros, not the last block
  EXPECT_EQ(f.Read(0, 1), tail);
  EXPECT_EQ(f.Status(), StatusShortRead);
  EXPECT_EQ(f.Read(0, 2), Zeros(512));
  EXPECT_EQ(f.Status(), StatusShortRead);
}

TEST(ReadBlock, OnASlotNeverOpenedSendsZerosAndLeaves103) {
  FileSlotRig f;
  // The reply keeps its full 512 bytes even without a file, so the remote system can count on the
  // length and learns of the failure from the status.
  EXPECT_EQ(f.Read(4, 0), Zeros(512));
  EXPECT_EQ(f.Status(), StatusNotOpen);
}

// The block number is high byte first, 512 bytes per block, up to 32 MiB.
struct PositionCase {
  std::uint16_t block;
  // Expected byte offset, block times 512: 0x0100 is 256, which gives 131072.
  std::size_t position;
};

class BlockPosition : public testing::TestWithParam<PositionCase> {};

// Block 0x0100 exposes swapped bytes, since low byte first would make it block 1 at offset 512.
// Block 0xFFFF ends the file at exactly 33554432 bytes.
TEST_P(BlockPosition, WritesAndReadsAtBlockTimes512) {
  FileSlotRig f;
  ASSERT_EQ(f.Create(2, "BIG.DAT"), 0);
  Bytes block = Pattern(512, 9);
  EXPECT_EQ(f.Write(2, GetParam().block, block), 0);
  EXPECT_EQ(f.Read(2, GetParam().block), block);
  EXPECT_EQ(f.Status(), 0);
  ASSERT_EQ(f.Close(2), 0);
  Bytes bytes = f.FileBytes("BIG.DAT");
  ASSERT_EQ(bytes.size(), GetParam().position + 512);
  EXPECT_EQ(Bytes(bytes.begin() + GetParam().position, bytes.end()), block);
  // The stretch before the block was never written, and each of its bytes must read as zero.
  EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + GetParam().position, 0), GetParam().position);
}

INSTANTIATE_TEST_SUITE_P(Table, BlockPosition,
                         testing::Values(PositionCase{0x0000, 0}, PositionCase{0x0003, 1536}, PositionCase{0x0100, 131072},
                                         PositionCase{0x2000, 4194304}, PositionCase{0xFFFF, 33553920}));

TEST(WriteBlock, BlockThreeOfAnEmptyFileMakesIt2048BytesWithZerosBefore) {
  FileSlotRig f;
  ASSERT_EQ(f.Create(0, "NEW.DAT"), 0);
  Bytes block = Pattern(512);
  EXPECT_EQ(f.Write(0, 3, block), 0);
  f.Close(0);
  // Blocks 0 to 2 are the gap: 3 times 512 is 1536 zeros, and the written block brings the file to
  // 2048 bytes.
  Bytes expect = Zeros(1536);
  expect.insert(expect.end(), block.begin(), block.end());
  EXPECT_EQ(f.FileBytes("NEW.DAT"), expect);
}

TEST(WriteBlock, OnAClosedSlotTakesAllItsBytesAndTouchesNoFile) {
  FileSlotRig f;
  f.PutFile("KEEP.DAT", Pattern(100));
  ASSERT_EQ(f.Open(0, "KEEP.DAT"), 0);
  ASSERT_EQ(f.Close(0), 0);
  // The data differs from the file's own pattern, so a write that still reached KEEP.DAT would
  // show in the last check.
  EXPECT_EQ(f.Write(0, 0, Pattern(512, 3)), StatusNotOpen);
  EXPECT_EQ(f.rig.uart.Pending(), 0u);
  EXPECT_EQ(f.FileBytes("KEEP.DAT"), Pattern(100));
}

struct CutCase {
  const char* name;
  Bytes command;  // after DC1; the line falls silent before it is complete
};

class CutCommand : public testing::TestWithParam<CutCase> {};

// The program stops in the middle (here: the script runs dry, as a signal or
// the abort chord would end the wait): nothing of what was received is acted on.
TEST_P(CutCommand, ChangesNoFileAndNoStatus) {
  FileSlotRig f;
  f.PutFile("KEEP.DAT", Pattern(600));
  ASSERT_EQ(f.Open(0, "KEEP.DAT"), 0);
  // Leaves a nonzero status on purpose: a cut command that was carried out with success would
  // replace it with 0.
  ASSERT_EQ(f.Open(1, "MISSING.DAT"), platform::DosFileNotFound);
  // The script runs dry inside the command, which stops the program; Play then resets the stop, so
  // the Status call below can run on the same rig and must be taken as a new command.
  f.Command(GetParam().command);
  EXPECT_EQ(f.Status(), platform::DosFileNotFound);
  EXPECT_EQ(f.FileBytes("KEEP.DAT"), Pattern(600));
  EXPECT_TRUE(f.slots.Slot(0)->open);
}

// Keeps the first bytes of a command. keep must not exceed the size, or resize would append zeros
// instead of cutting.
Bytes Cut(Bytes bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CutCommand,
    testing::Values(CutCase{"WriteBlock", Bytes{4, 0, 0}},
                    CutCase{"WriteBlockData", [] {
                              // Aimed at block 0 of the open KEEP.DAT with 300 of the 512 data
                              // bytes, so writing the part that arrived would alter the file.
                              Bytes bytes = {4, 0, 0, 0};
                              Bytes data(300, 'D');
                              bytes.insert(bytes.end(), data.begin(), data.end());
                              return bytes;
                            }()},
                    CutCase{"CreateName", Cut(FileSlotRig::Named(6, 2, "KEEP.DATX"), 3 + 8)},
                    CutCase{"CreateSlot", Bytes{6, 0}},
                    CutCase{"Erase", Bytes{8}}, CutCase{"Close", Bytes{7}},
                    CutCase{"ReadBlock", Bytes{3, 0, 0}}),
    [](const testing::TestParamInfo<CutCase>& param) { return std::string(param.param.name); });

TEST(WriteBlock, DiskFullKeepsWhatFitsAndReports101) {
  FileSlotRig f;
  ASSERT_EQ(f.Create(0, "FULL.DAT"), 0);
  // Room for the first block and 188 bytes of the second: 700 less 512. The second write is
  // therefore short, and those 188 bytes must stay in the file.
  f.memory.SetCapacity('C', 700);
  EXPECT_EQ(f.Write(0, 0, Pattern(512)), 0);
  EXPECT_EQ(f.Write(0, 1, Pattern(512, 5)), StatusShortWrite);
  Bytes expect = Pattern(512);
  Bytes fitted = Pattern(188, 5);
  expect.insert(expect.end(), fitted.begin(), fitted.end());
  EXPECT_EQ(f.memory.Contents("C:\\FULL.DAT"), expect);
}

TEST(OpenFile, MissingFileOrDirectoryLeavesItsNumberAndTheSlotClosed) {
  FileSlotRig f;
  f.memory.AddDirectory("C:\\TEXTE");
  EXPECT_EQ(f.Open(0, "NOTHERE.TXT"), platform::DosFileNotFound);
  EXPECT_EQ(f.Read(0, 0).size(), 512u);
  // The read on the closed slot has its own outcome, which replaces the file-not-found status of
  // the open.
  EXPECT_EQ(f.Status(), StatusNotOpen);
  EXPECT_EQ(f.Open(0, "TEXTE\\NOTHERE.TXT"), platform::DosFileNotFound);
  // A missing directory gives a different number from a missing file in a directory that exists.
  EXPECT_EQ(f.Open(0, "NODIR\\A.TXT"), platform::DosPathNotFound);
  EXPECT_EQ(f.Close(0), StatusNotOpen);
  EXPECT_EQ(f.slots.Slot(0)->name, "NODIR\\A.TXT");  // the slot keeps the new name
}

TEST(OpenFile, ReadOnlyFileIsRefusedForOpenAndCreate) {
  FileSlotRig f;
  f.memory.AddFile("C:\\FIXED.TXT", Pattern(10), platform::AttributeReadOnly);
  EXPECT_EQ(f.Open(0, "FIXED.TXT"), platform::DosAccessDenied);
  EXPECT_EQ(f.Create(1, "FIXED.TXT"), platform::DosAccessDenied);
  // Create empties an existing file when it succeeds, so a refused one must leave the contents as
  // they were.
  EXPECT_EQ(f.memory.Contents("C:\\FIXED.TXT"), Pattern(10));
  EXPECT_EQ(f.Close(1), StatusNotOpen);
}

TEST(CreateFile, EmptiesAnExistingFile) {
  FileSlotRig f;
  f.PutFile("OLD.TXT", Pattern(3000));
  // The lower-case name must reach the same file as OLD.TXT.
  ASSERT_EQ(f.Create(0, "old.txt"), 0);
  EXPECT_EQ(f.Read(0, 0), Zeros(512));
  EXPECT_EQ(f.Status(), StatusShortRead);
  f.Close(0);
  // FileBytes also returns nothing for a file it cannot open, so this check tells an emptied file
  // from a deleted one.
  EXPECT_TRUE(f.Exists("OLD.TXT"));
  EXPECT_TRUE(f.FileBytes("OLD.TXT").empty());
}

TEST(OpenFile, LongNameIsTakenWholeAndCutTo79) {
  FileSlotRig f;
  std::string used(79, 'N');
  f.PutFile(used, Pattern(5));
  // The length byte announces 100 characters, 79 to be used and 21 to be dropped. The file exists
  // only under the 79-character name, so a successful open proves the cut, and a lone 'Z' on the
  // screen proves the dropped characters were still consumed.
  std::string sent = used + std::string(21, 'X');
  f.rig.console.ClearScreen();
  Bytes command = FileSlotRig::Named(5, 0, sent);
  command.push_back('Z');
  f.Command(command);
  EXPECT_EQ(f.slots.Status(), 0);
  EXPECT_EQ(f.slots.Slot(0)->name, used);
  EXPECT_EQ(f.rig.Row(1), FullRow("Z"));
}

TEST(CloseFile, TwiceGivesZeroThen103) {
  FileSlotRig f;
  f.PutFile("A.TXT", {});
  ASSERT_EQ(f.Open(7, "A.TXT"), 0);
  EXPECT_EQ(f.Close(7), 0);
  EXPECT_EQ(f.Close(7), StatusNotOpen);
}

TEST(EraseFile, DeletesTheOpenFileAndNothingWhenClosed) {
  FileSlotRig f;
  f.PutFile("GONE.TXT", Pattern(10));
  f.PutFile("STAYS.TXT", Pattern(10));
  ASSERT_EQ(f.Open(0, "GONE.TXT"), 0);
  EXPECT_EQ(f.Erase(0), 0);
  EXPECT_FALSE(f.Exists("GONE.TXT"));
  ASSERT_EQ(f.Open(1, "STAYS.TXT"), 0);
  ASSERT_EQ(f.Close(1), 0);
  // Slot 1 was last used for STAYS.TXT, but erase goes by the slot being open, not by the name it
  // had.
  EXPECT_EQ(f.Erase(1), StatusNotOpen);
  EXPECT_TRUE(f.Exists("STAYS.TXT"));
  // A successful erase also closes the slot, so a second one finds nothing open.
  EXPECT_EQ(f.Erase(0), StatusNotOpen);
}

// The selection dialog may move the current directory between the open and
// the erase; the erase must still hit the file that was opened.
TEST(EraseFile, DeletesTheFileOpenedEvenAfterTheDirectoryChanged) {
  FileSlotRig f;
  // The same name in two directories, with 10 and 20 bytes. Erasing by the bare name after the
  // directory change would delete the wrong one.
  f.memory.AddFile("C:\\BRIEF.TXT", Pattern(10));
  f.memory.AddFile("C:\\TEXTE\\BRIEF.TXT", Pattern(20));
  ASSERT_EQ(f.Open(0, "BRIEF.TXT"), 0);
  ASSERT_EQ(f.dos.ChangeDirectory("C:\\TEXTE"), 0);
  EXPECT_EQ(f.Erase(0), 0);
  EXPECT_FALSE(f.Exists("C:\\BRIEF.TXT"));
  EXPECT_EQ(f.FileBytes("C:\\TEXTE\\BRIEF.TXT"), Pattern(20));
}

TEST(OpenFile, ReusingAnOpenSlotClosesTheEarlierFileFirst) {
  FileSlotRig f;
  f.PutFile("ONE.TXT", Pattern(10));
  f.PutFile("TWO.TXT", Pattern(20));
  ASSERT_EQ(f.Open(0, "ONE.TXT"), 0);
  ASSERT_EQ(f.Open(0, "TWO.TXT"), 0);
  // The handle count shows that the earlier file was really closed; without that, each reuse of a
  // slot would leave one more handle open.
  EXPECT_EQ(f.memory.OpenHandles(), 1);
  EXPECT_EQ(f.Create(0, "THREE.TXT"), 0);
  EXPECT_EQ(f.memory.OpenHandles(), 1);
  EXPECT_EQ(f.Open(0, "MISSING.TXT"), platform::DosFileNotFound);  // fails closed
  EXPECT_EQ(f.memory.OpenHandles(), 0);
  EXPECT_EQ(f.Read(0, 0).size(), 512u);
  EXPECT_EQ(f.Status(), StatusNotOpen);
}

// The empty name is the console: standard input for open, standard output
// for create. Those handles belong to the program and are never closed.
TEST(OpenFile, EmptyNameBindsTheStandardHandles) {
  FileSlotRig f;
  EXPECT_EQ(f.Create(0, ""), 0);
  EXPECT_EQ(f.Write(0, 0, Pattern(512)), 0);
  EXPECT_EQ(f.memory.standardOutput, Pattern(512));
  EXPECT_EQ(f.Open(1, ""), 0);
  EXPECT_EQ(f.slots.Slot(1)->handle, platform::StandardInput);
  EXPECT_EQ(f.Open(0, ""), 0);  // reuse: stdout stays open
  EXPECT_EQ(f.Close(0), 0);
  EXPECT_EQ(f.Erase(1), platform::DosFileNotFound);  // closed, but no file to delete
  EXPECT_EQ(f.memory.StandardCloses(), 0);
  // The erase above reported an error yet still closed the slot.
  EXPECT_EQ(f.Close(1), StatusNotOpen);
}

TEST(Slots, NumbersBeyondTheTableActAsNeverOpen) {
  FileSlotRig f;
  f.PutFile("KEEP.TXT", Pattern(10));
  for (std::uint8_t slot : Bytes{21, 100, 255}) {
    // KEEP.TXT exists, so a create that ignored the slot check would empty it and fail the
    // contents check after the loop.
    EXPECT_EQ(f.Create(slot, "KEEP.TXT"), StatusNotOpen) << int{slot};
    EXPECT_EQ(f.Open(slot, "KEEP.TXT"), StatusNotOpen);
    EXPECT_EQ(f.Read(slot, 0), Zeros(512));
    EXPECT_EQ(f.Status(), StatusNotOpen);
    EXPECT_EQ(f.Write(slot, 0, Pattern(512)), StatusNotOpen);
    EXPECT_EQ(f.Close(slot), StatusNotOpen);
    EXPECT_EQ(f.Erase(slot), StatusNotOpen);
  }
  EXPECT_EQ(f.FileBytes("KEEP.TXT"), Pattern(10));
  EXPECT_EQ(f.memory.OpenHandles(), 0);
}

// The status is the command's own outcome: a later success clears a failure.
TEST(Status, ReportsOnlyTheLastFileCommand) {
  FileSlotRig f;
  f.PutFile("A.TXT", Pattern(600));
  EXPECT_EQ(f.Open(0, "MISSING"), platform::DosFileNotFound);
  EXPECT_EQ(f.Open(0, "A.TXT"), 0);
  EXPECT_EQ(f.Status(), 0);
  // Block 5 starts at 2560, past the 600 bytes, so the read is short; block 0 is full and brings
  // the status back to 0.
  f.Read(0, 5);
  EXPECT_EQ(f.Status(), StatusShortRead);
  f.Read(0, 0);
  EXPECT_EQ(f.Status(), 0);
}

// Hardware errors come back as 150 + the critical-error number, by the
// status rule: the last failing step of the command decides.
struct FaultCase {
  const char* name;
  MemoryDos::Call call;
  // Both the code given to the failing DOS call and the status the command must end with, for
  // example 156 for critical error 6.
  std::uint8_t code;
  std::uint8_t command;  // 3 read, 4 write, 5 open, 6 create, 7 close, 8 erase
  // Whether slot 0 must be open once the command has failed.
  bool openAfter;
};

class HardwareError : public testing::TestWithParam<FaultCase> {};

TEST_P(HardwareError, FailsTheCommandWithItsCode) {
  const FaultCase& c = GetParam();
  FileSlotRig f;
  // Four full blocks, so a read at block 0 or 1 is complete and no short read can replace the
  // expected code, even if the seek failed.
  f.PutFile("DISK.DAT", Pattern(2048));
  // Open and create start from a closed slot, so no close of an earlier file takes part and the
  // slot must still be closed after the failure.
  if (c.command != 5 && c.command != 6) {
    ASSERT_EQ(f.Open(0, "DISK.DAT"), 0);
  }
  // Set only after the preparation, which itself creates, writes, opens and closes files.
  f.memory.FailNext(c.call, c.code);
  switch (c.command) {
    case 3: EXPECT_EQ(f.Read(0, 1).size(), 512u); break;
    case 4: f.Write(0, 1, Pattern(512)); break;
    case 5: f.Open(0, "DISK.DAT"); break;
    case 6: f.Create(0, "DISK.DAT"); break;
    default: f.Command({c.command, 0}); break;
  }
  EXPECT_EQ(f.Status(), c.code);
  EXPECT_EQ(f.slots.Slot(0)->open, c.openAfter);
}

// The two seek rows show that a later step that succeeds does not clear the error. The close rows
// show that the slot is given up even when DOS reports a failed close.
INSTANTIATE_TEST_SUITE_P(
    Table, HardwareError,
    testing::Values(FaultCase{"ReadFault", MemoryDos::Call::Read, 161, 3, true},
                    FaultCase{"SeekErrorStillReads", MemoryDos::Call::Seek, 156, 3, true},
                    FaultCase{"WriteProtected", MemoryDos::Call::Write, 150, 4, true},
                    FaultCase{"SeekBeforeWrite", MemoryDos::Call::Seek, 156, 4, true},
                    FaultCase{"OpenNotReady", MemoryDos::Call::Open, 152, 5, false},
                    FaultCase{"CreateWriteProtected", MemoryDos::Call::Create, 150, 6, false},
                    FaultCase{"CloseFailsButCloses", MemoryDos::Call::Close, 162, 7, false},
                    FaultCase{"EraseCloseFails", MemoryDos::Call::Close, 160, 8, false},
                    FaultCase{"EraseDeleteFails", MemoryDos::Call::Delete, 150, 8, false}),
    [](const auto& p) { return p.param.name; });

TEST(HardwareError, EraseThatCannotCloseDeletesNothing) {
  FileSlotRig f;
  f.PutFile("DISK.DAT", Pattern(10));
  ASSERT_EQ(f.Open(0, "DISK.DAT"), 0);
  f.memory.FailNext(MemoryDos::Call::Close, 162);
  EXPECT_EQ(f.Erase(0), 162);
  // The delete must not be tried once the close has failed, so the file survives.
  EXPECT_TRUE(f.Exists("DISK.DAT"));
}

// Closing the earlier file is a step of the reopen: its failure is reported
// although the new file is open.
TEST(HardwareError, ReopenReportsTheFailedCloseOfTheEarlierFile) {
  FileSlotRig f;
  f.PutFile("ONE.DAT", Pattern(10));
  f.PutFile("TWO.DAT", Pattern(20));
  ASSERT_EQ(f.Open(0, "ONE.DAT"), 0);
  f.memory.FailNext(MemoryDos::Call::Close, 160);
  EXPECT_EQ(f.Open(0, "TWO.DAT"), 160);
  EXPECT_TRUE(f.slots.Slot(0)->open);
  Bytes block = f.Read(0, 0);
  // Both files begin with the same 10 bytes, but ONE.DAT ends there. Comparing 20 proves that the
  // slot now reads TWO.DAT.
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 20), Pattern(20));
}

TEST(HardwareError, DriveNotReadyFailsTheOpen) {
  FileSlotRig f;
  f.memory.AddDrive('A');
  f.memory.SetReadable('A', false);
  EXPECT_EQ(f.Open(0, "A:\\BRIEF.TXT"), MemoryDos::NotReady);
  // Without the backslash the name is relative to the drive's current directory, and the drive
  // must still be found not ready.
  EXPECT_EQ(f.Create(0, "A:BRIEF.TXT"), MemoryDos::NotReady);
}

}  // namespace
