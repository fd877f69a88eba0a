#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/CountedString.h"
#include "platform/DosServices.h"
#include "platform/FileWatcher.h"

namespace serial {
class SerialLink;
}

namespace terminal {

class ExtendedCommands;

inline constexpr int SlotCount = 21;
inline constexpr std::size_t BlockSize = 512;
inline constexpr std::size_t SlotNameCapacity = 79;

inline constexpr std::uint8_t StatusOk = 0;
inline constexpr std::uint8_t StatusShortRead = 100;
inline constexpr std::uint8_t StatusShortWrite = 101;
inline constexpr std::uint8_t StatusNotOpen = 103;

struct FileSlot {
  bool open = false;
  platform::DosHandle handle = 0;
  common::CountedString<SlotNameCapacity> name;
};

// The remote system's files on the PC's disks: 21 slots read and written in
// 512-byte blocks, and the status byte through which the remote system
// learns how each file command went. Every command takes and sends the same
// bytes whatever its slot or outcome, so the line stays in step.
class FileSlotTable {
 public:
  FileSlotTable(serial::SerialLink& link, platform::DosServices& dos);

  // Plugs the handlers of commands 3 to 9 into the dispatcher.
  void ServeOn(ExtendedCommands& commands);

  void ReadBlock();
  void WriteBlock();
  void OpenFile();
  void CreateFile();
  void CloseFile();
  void EraseFile();
  void GetStatus();

  std::uint8_t Status() const { return status_; }
  // Slot numbers above the table give null.
  const FileSlot* Slot(std::uint8_t number) const;
  // Told of every file command carried out; null: nobody.
  void Watch(platform::FileWatcher* watcher) { watcher_ = watcher; }

 private:
  enum class Mode { Open, Create };

  FileSlot* Find(std::uint8_t number);
  std::uint32_t ReceiveBlockPosition();
  // Positions the slot's file and moves the block; the status of both steps.
  template <class Transfer>
  std::uint8_t BlockTransfer(const FileSlot* slot, std::uint32_t position, std::uint8_t shortCode,
                             std::uint16_t& moved, Transfer transfer);
  void Report(common::CommandCode code, std::uint8_t slot, std::uint16_t block = 0, std::uint16_t moved = 0);
  void ReceiveName();
  void Bind(Mode mode);
  void BindSlot(Mode mode, FileSlot* slot);
  std::uint8_t EraseSlot(FileSlot* slot);
  std::uint8_t Release(FileSlot& slot);
  std::uint8_t CloseSlot(std::uint8_t number);

  serial::SerialLink& link_;
  platform::DosServices& dos_;
  std::array<FileSlot, SlotCount> slots_{};
  std::uint8_t status_ = StatusOk;
  std::array<std::uint8_t, BlockSize> block_{};
  common::CountedString<SlotNameCapacity> name_;
  platform::FileWatcher* watcher_ = nullptr;
};

}  // namespace terminal
