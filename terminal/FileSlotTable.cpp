#include "terminal/FileSlotTable.h"

#include "serial/SerialLink.h"
#include "terminal/ExtendedCommands.h"

namespace terminal {

using platform::DosOk;

FileSlotTable::FileSlotTable(serial::SerialLink& link, platform::DosServices& dos) : link_(link), dos_(dos) {}

void FileSlotTable::ServeOn(ExtendedCommands& commands) {
  using common::CommandCode;
  commands.Serve(CommandCode::ReadBlock, "ReadBlock", "slot block-high block-low", [this] { ReadBlock(); });
  commands.Serve(CommandCode::WriteBlock, "WriteBlock", "slot block-high block-low data*", [this] { WriteBlock(); });
  commands.Serve(CommandCode::OpenFile, "OpenFile", "slot length name*", [this] { OpenFile(); });
  commands.Serve(CommandCode::CreateFile, "CreateFile", "slot length name*", [this] { CreateFile(); });
  commands.Serve(CommandCode::CloseFile, "CloseFile", "slot", [this] { CloseFile(); });
  commands.Serve(CommandCode::EraseFile, "EraseFile", "slot", [this] { EraseFile(); });
  commands.Serve(CommandCode::GetStatus, "GetStatus", "", [this] { GetStatus(); });
}

const FileSlot* FileSlotTable::Slot(std::uint8_t number) const {
  return number < SlotCount ? &slots_[number] : nullptr;
}

// A number beyond the table names a slot that is never open, so a remote
// system that counts wrong gets 103 instead of reaching another slot's file.
FileSlot* FileSlotTable::Find(std::uint8_t number) { return number < SlotCount ? &slots_[number] : nullptr; }

std::uint32_t FileSlotTable::ReceiveBlockPosition() {
  std::uint32_t high = link_.ReceiveByte();
  std::uint32_t low = link_.ReceiveByte();
  return (high * 256 + low) * BlockSize;
}

// The transfer is tried even when positioning failed, from wherever the file
// stands; a failing step replaces the code, a later one's failure wins.
template <class Transfer>
std::uint8_t FileSlotTable::BlockTransfer(const FileSlot* slot, std::uint32_t position, std::uint8_t shortCode,
                                          std::uint16_t& moved, Transfer transfer) {
  moved = 0;
  if (slot == nullptr || !slot->open) return StatusNotOpen;
  std::uint8_t code = StatusOk;
  if (std::uint8_t error = dos_.Seek(slot->handle, position); error != DosOk) code = error;
  platform::DosResult<std::uint16_t> result = transfer(slot->handle);
  if (result.error != DosOk) return result.error;
  moved = result.value;
  if (result.value < BlockSize) return shortCode;
  return code;
}

void FileSlotTable::Report(common::CommandCode code, std::uint8_t slot, std::uint16_t block, std::uint16_t moved) {
  if (watcher_ != nullptr) watcher_->FileCommandDone({code, slot, block, moved, status_});
}

void FileSlotTable::ReadBlock() {
  std::uint8_t number = link_.ReceiveByte();
  std::uint32_t position = ReceiveBlockPosition();
  if (link_.Stopped()) return;
  block_.fill(0);  // what the read does not fill goes out as zeros, never as an older block
  std::uint16_t moved = 0;
  std::uint8_t code = BlockTransfer(Find(number), position, StatusShortRead, moved,
                                    [this](platform::DosHandle handle) { return dos_.Read(handle, block_); });
  for (std::uint8_t byte : block_) link_.SendByte(byte);
  // A reply that a break cut never reached the remote system, nor may its status.
  if (link_.Stopped()) return;
  status_ = code;
  Report(common::CommandCode::ReadBlock, number, static_cast<std::uint16_t>(position / BlockSize), moved);
}

void FileSlotTable::WriteBlock() {
  std::uint8_t number = link_.ReceiveByte();
  std::uint32_t position = ReceiveBlockPosition();
  for (std::uint8_t& byte : block_) byte = link_.ReceiveByte();
  if (link_.Stopped()) return;  // a block cut short never lands, not even in part
  std::uint16_t moved = 0;
  status_ = BlockTransfer(Find(number), position, StatusShortWrite, moved,
                          [this](platform::DosHandle handle) { return dos_.Write(handle, block_); });
  Report(common::CommandCode::WriteBlock, number, static_cast<std::uint16_t>(position / BlockSize), moved);
}

void FileSlotTable::ReceiveName() {
  std::uint8_t length = link_.ReceiveByte();
  name_.Clear();
  for (int i = 0; i < length; ++i) name_.Append(link_.ReceiveByte());  // beyond 79 bytes dropped
}

void FileSlotTable::OpenFile() { Bind(Mode::Open); }

void FileSlotTable::CreateFile() { Bind(Mode::Create); }

void FileSlotTable::Bind(Mode mode) {
  std::uint8_t number = link_.ReceiveByte();
  ReceiveName();
  if (link_.Stopped()) return;  // a cut name must not create or empty any file
  BindSlot(mode, Find(number));
  Report(mode == Mode::Open ? common::CommandCode::OpenFile : common::CommandCode::CreateFile, number);
}

void FileSlotTable::BindSlot(Mode mode, FileSlot* slot) {
  if (slot == nullptr) {
    status_ = StatusNotOpen;  // nothing is opened or emptied for a slot that cannot hold it
    return;
  }
  // A remote system that reuses a slot without closing it would otherwise
  // leave the earlier file open, and its handle lost, until the program ends.
  std::uint8_t code = Release(*slot);
  slot->name = name_;
  if (name_.Empty()) {
    slot->open = true;
    slot->handle = mode == Mode::Open ? platform::StandardInput : platform::StandardOutput;
    status_ = code;
    return;
  }
  platform::DosResult<platform::DosHandle> opened =
      mode == Mode::Open ? dos_.Open(name_.View()) : dos_.Create(name_.View());
  if (opened.error != DosOk) {
    status_ = opened.error;
    return;
  }
  slot->open = true;
  slot->handle = opened.value;
  status_ = code;
}

// The slot is closed afterwards whatever the close reports; a slot bound to
// the console keeps that handle open for the program.
std::uint8_t FileSlotTable::Release(FileSlot& slot) {
  if (!slot.open) return StatusOk;
  slot.open = false;
  if (slot.handle == platform::StandardInput || slot.handle == platform::StandardOutput) return StatusOk;
  return dos_.Close(slot.handle);
}

std::uint8_t FileSlotTable::CloseSlot(std::uint8_t number) {
  FileSlot* slot = Find(number);
  if (slot == nullptr || !slot->open) return StatusNotOpen;
  return Release(*slot);
}

void FileSlotTable::CloseFile() {
  std::uint8_t number = link_.ReceiveByte();
  if (link_.Stopped()) return;
  status_ = CloseSlot(number);
  Report(common::CommandCode::CloseFile, number);
}

// The file is deleted by what its open recorded, not by the slot's name: by
// now the name may mean another file (the dialog moved the current directory,
// the host renamed or added files and the short aliases moved).
void FileSlotTable::EraseFile() {
  std::uint8_t number = link_.ReceiveByte();
  if (link_.Stopped()) return;
  status_ = EraseSlot(Find(number));
  Report(common::CommandCode::EraseFile, number);
}

std::uint8_t FileSlotTable::EraseSlot(FileSlot* slot) {
  if (slot == nullptr || !slot->open) return StatusNotOpen;
  slot->open = false;
  // A slot bound to the console has no file to delete; the handle stays the program's.
  if (slot->handle == platform::StandardInput || slot->handle == platform::StandardOutput) {
    return platform::DosFileNotFound;
  }
  return dos_.CloseAndDelete(slot->handle);
}

void FileSlotTable::GetStatus() { link_.SendByte(status_); }

}  // namespace terminal
