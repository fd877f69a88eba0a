#pragma once

#include <cstdint>

#include "common/CommandCode.h"

namespace platform {

// One file command as it was carried out, for whoever shows the user what
// the remote system does with the PC's files. Commands cut by the line are
// never reported: they did nothing.
struct FileEvent {
  common::CommandCode code = common::CommandCode::GetStatus;
  std::uint8_t slot = 0;
  std::uint16_t block = 0;  // ReadBlock, WriteBlock: the block number the remote system sent
  std::uint16_t moved = 0;  // ReadBlock, WriteBlock: bytes that reached the file or came from it
  std::uint8_t status = 0;  // what GetStatus now reports
};

class FileWatcher {
 public:
  virtual void FileCommandDone(const FileEvent& event) = 0;

 protected:
  ~FileWatcher() = default;
};

}  // namespace platform
