#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/DosServices.h"

namespace fakes {

// Forwards to another DosServices and lets a test make one chosen call fail:
// the Nth call (counted from 1, from the moment of the request) of an
// operation returns the chosen error without reaching the inner service, or
// a write stores only its first bytes and reports them with error 0, as a
// full disk does. A fault can stay for every later call too (a disk that
// stays full, a drive that stays gone).
class FaultyDos : public platform::DosServices {
 public:
  enum class Operation {
    Open, Create, Seek, Read, Write, Close, Delete, TrueName, GetDeviceInfo, SetDeviceInfo,
    FindFirst, FindNext, FreeSpace, CurrentDirectory, ChangeDirectory, Count
  };

  explicit FaultyDos(platform::DosServices& inner) : inner_(inner) {}

  // FreeSpace reports -1 for an injected fault, whatever the error.
  void FailOn(Operation operation, int nth, std::uint8_t error, bool lasting = false) {
    Plan(operation, nth, lasting).error = error;
  }
  void ShortWriteOn(int nth, std::uint16_t bytesWritten, bool lasting = false) {
    Plan(Operation::Write, nth, lasting).shortWrite = bytesWritten;
  }
  void Heal() { faults_ = {}; }
  int Calls(Operation operation) const { return calls_[Index(operation)]; }

  platform::DosResult<platform::DosHandle> Open(std::string_view name) override {
    if (auto error = Due(Operation::Open)) return {*error, 0};
    return inner_.Open(name);
  }
  platform::DosResult<platform::DosHandle> Create(std::string_view name) override {
    if (auto error = Due(Operation::Create)) return {*error, 0};
    return inner_.Create(name);
  }
  std::uint8_t Seek(platform::DosHandle handle, std::uint32_t position) override {
    if (auto error = Due(Operation::Seek)) return *error;
    return inner_.Seek(handle, position);
  }
  platform::DosResult<std::uint16_t> Read(platform::DosHandle handle, std::span<std::uint8_t> buffer) override {
    if (auto error = Due(Operation::Read)) return {*error, 0};
    return inner_.Read(handle, buffer);
  }
  platform::DosResult<std::uint16_t> Write(platform::DosHandle handle, std::span<const std::uint8_t> bytes) override {
    Fault* fault = nullptr;
    if (auto error = Due(Operation::Write, &fault)) return {*error, 0};
    if (fault != nullptr && fault->shortWrite) {
      auto result = inner_.Write(handle, bytes.first(std::min<std::size_t>(bytes.size(), *fault->shortWrite)));
      return {result.error, result.value};
    }
    return inner_.Write(handle, bytes);
  }
  std::uint8_t Close(platform::DosHandle handle) override {
    if (auto error = Due(Operation::Close)) return *error;
    return inner_.Close(handle);
  }
  std::uint8_t Delete(std::string_view name) override {
    if (auto error = Due(Operation::Delete)) return *error;
    return inner_.Delete(name);
  }
  std::uint8_t CloseAndDelete(platform::DosHandle handle) override {
    if (auto error = Due(Operation::Close)) return *error;
    if (auto error = Due(Operation::Delete)) {
      inner_.Close(handle);
      return *error;
    }
    return inner_.CloseAndDelete(handle);
  }
  std::uint8_t TrueName(std::string_view name, platform::DosPath& out) override {
    if (auto error = Due(Operation::TrueName)) return *error;
    return inner_.TrueName(name, out);
  }
  platform::DosResult<std::uint16_t> GetDeviceInfo(platform::DosHandle handle) override {
    if (auto error = Due(Operation::GetDeviceInfo)) return {*error, 0};
    return inner_.GetDeviceInfo(handle);
  }
  std::uint8_t SetDeviceInfo(platform::DosHandle handle, std::uint16_t info) override {
    if (auto error = Due(Operation::SetDeviceInfo)) return *error;
    return inner_.SetDeviceInfo(handle, info);
  }
  std::uint8_t FindFirst(std::string_view pattern, std::uint8_t attributes, platform::FindRecord& entry) override {
    if (auto error = Due(Operation::FindFirst)) return *error;
    return inner_.FindFirst(pattern, attributes, entry);
  }
  std::uint8_t FindNext(platform::FindRecord& entry) override {
    if (auto error = Due(Operation::FindNext)) return *error;
    return inner_.FindNext(entry);
  }
  std::int32_t FreeSpace(std::uint8_t drive) override {
    if (Due(Operation::FreeSpace)) return -1;
    return inner_.FreeSpace(drive);
  }
  void SelectDisk(std::uint8_t drive) override { inner_.SelectDisk(drive); }
  std::uint8_t CurrentDisk() override { return inner_.CurrentDisk(); }
  std::uint8_t CurrentDirectory(std::uint8_t drive, platform::DosPath& out) override {
    if (auto error = Due(Operation::CurrentDirectory)) return *error;
    return inner_.CurrentDirectory(drive, out);
  }
  std::uint8_t ChangeDirectory(std::string_view path) override {
    if (auto error = Due(Operation::ChangeDirectory)) return *error;
    return inner_.ChangeDirectory(path);
  }

 private:
  struct Fault {
    bool armed = false;
    int dueAt = 0;  // the call count at which it strikes
    bool lasting = false;
    std::uint8_t error = platform::DosOk;
    std::optional<std::uint16_t> shortWrite;
  };

  static std::size_t Index(Operation operation) { return static_cast<std::size_t>(operation); }

  Fault& Plan(Operation operation, int nth, bool lasting) {
    Fault& fault = faults_[Index(operation)];
    fault = Fault{};
    fault.armed = true;
    fault.dueAt = calls_[Index(operation)] + nth;
    fault.lasting = lasting;
    return fault;
  }

  // Counts the call; the error to return instead of forwarding, if one is
  // due. A due short write is handed back through shortWrite.
  std::optional<std::uint8_t> Due(Operation operation, Fault** shortWrite = nullptr) {
    int call = ++calls_[Index(operation)];
    Fault& fault = faults_[Index(operation)];
    if (!fault.armed || call < fault.dueAt || (call > fault.dueAt && !fault.lasting)) return std::nullopt;
    if (fault.shortWrite) {
      if (shortWrite != nullptr) *shortWrite = &fault;
      return std::nullopt;
    }
    return fault.error;
  }

  platform::DosServices& inner_;
  std::array<int, static_cast<std::size_t>(Operation::Count)> calls_{};
  std::array<Fault, static_cast<std::size_t>(Operation::Count)> faults_{};
};

}  // namespace fakes
