#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ControlCodes.h"
#include "platform/DosServices.h"
#include "terminal/FileSlotTable.h"
#include "tests/fakes/MemoryDos.h"
#include "tests/fakes/TerminalRig.h"

namespace fakes {

// The file commands served through the dispatcher, the remote system played
// by the scripted UART. The helpers reach the disk only through DosServices,
// so the same tests can run on any implementation of it; `memory` is there
// for what only the fake can arrange (read-only files, a full disk, faults).
struct FileSlotRig {
  MemoryDos memory;
  platform::DosServices& dos;
  TerminalRig rig;
  terminal::FileSlotTable slots{rig.link, dos};

  // On the in-memory DOS, or on another implementation (real files).
  explicit FileSlotRig(platform::DosServices* other = nullptr) : dos(other != nullptr ? *other : memory) {
    slots.ServeOn(rig.commands);
    rig.uart.SetRecording(false);
  }

  // Plays one command (the bytes after DC1) and returns what the PC sent.
  std::vector<std::uint8_t> Command(std::vector<std::uint8_t> bytes) {
    rig.uart.ClearRecords();
    bytes.insert(bytes.begin(), common::ascii::Dc1);
    rig.Play(bytes);
    return rig.uart.Transmitted();
  }

  std::uint8_t Status() {
    std::vector<std::uint8_t> reply = Command({9});
    return reply.size() == 1 ? reply[0] : 0xEE;
  }

  static std::vector<std::uint8_t> Named(std::uint8_t code, std::uint8_t slot, std::string_view name) {
    std::vector<std::uint8_t> bytes = {code, slot, static_cast<std::uint8_t>(name.size())};
    bytes.insert(bytes.end(), name.begin(), name.end());
    return bytes;
  }
  std::uint8_t Open(std::uint8_t slot, std::string_view name) {
    Command(Named(5, slot, name));
    return slots.Status();
  }
  std::uint8_t Create(std::uint8_t slot, std::string_view name) {
    Command(Named(6, slot, name));
    return slots.Status();
  }
  std::uint8_t Close(std::uint8_t slot) {
    Command({7, slot});
    return slots.Status();
  }
  std::uint8_t Erase(std::uint8_t slot) {
    Command({8, slot});
    return slots.Status();
  }
  std::vector<std::uint8_t> Read(std::uint8_t slot, std::uint16_t block) {
    return Command({3, slot, static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block & 0xFF)});
  }
  std::uint8_t Write(std::uint8_t slot, std::uint16_t block, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> bytes = {4, slot, static_cast<std::uint8_t>(block >> 8),
                                       static_cast<std::uint8_t>(block & 0xFF)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    Command(bytes);
    return slots.Status();
  }

  // Disk helpers over DosServices alone.
  void PutFile(std::string_view name, const std::vector<std::uint8_t>& bytes) {
    platform::DosResult<platform::DosHandle> file = dos.Create(name);
    if (file.error != platform::DosOk) return;
    for (std::size_t at = 0; at < bytes.size(); at += 4096) {
      std::size_t count = std::min<std::size_t>(4096, bytes.size() - at);
      dos.Write(file.value, std::span<const std::uint8_t>(bytes.data() + at, count));
    }
    dos.Close(file.value);
  }
  std::vector<std::uint8_t> FileBytes(std::string_view name) {
    std::vector<std::uint8_t> bytes;
    platform::DosResult<platform::DosHandle> file = dos.Open(name);
    if (file.error != platform::DosOk) return bytes;
    std::vector<std::uint8_t> chunk(32768);
    for (;;) {
      platform::DosResult<std::uint16_t> read = dos.Read(file.value, chunk);
      if (read.error != platform::DosOk || read.value == 0) break;
      bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + read.value);
    }
    dos.Close(file.value);
    return bytes;
  }
  bool Exists(std::string_view name) {
    platform::FindRecord entry;
    return dos.FindFirst(name, 0, entry) == platform::DosOk;
  }
};

// n bytes of a pattern that shows where each byte came from.
inline std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed = 1) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + i / 256);
  return bytes;
}

}  // namespace fakes
