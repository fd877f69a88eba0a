/*
 * Stands in for DOS while printer output is tested. The test first sets the results it wants in
 * the public fields, then runs the code under test, whose calls land in one list in the order
 * made. A call is logged before its result is chosen, so refused and failed calls show up too.
 * Afterwards the test reads the list itself, or takes just the order of operations or just the
 * written bytes from it.
 */
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/DosServices.h"

namespace fakes {

// DOS as far as the printer channel sees it: every call is logged, and the
// device can refuse to open or fail its writes as a printer switched off
// would. Everything else answers as if nothing were there.
class FakePrinterDos : public platform::DosServices {
 public:
  enum class Op { Create, GetDeviceInfo, SetDeviceInfo, Write, Close, Other };
  // Fields that an operation does not use keep their defaults. A Create entry has handle 0,
  // because it is logged before a handle number is given out.
  struct Call {
    Op op;
    std::string name;  // Create
    platform::DosHandle handle = 0;
    std::uint16_t value = 0;          // SetDeviceInfo
    std::vector<std::uint8_t> bytes;  // Write
  };

  // Results of the next Create calls, in order; once used up, Create succeeds.
  std::deque<std::uint8_t> createErrors;
  // Unlike createErrors, this is not used up: writes go on failing until the test sets DosOk
  // again.
  std::uint8_t writeError = platform::DosOk;
  std::uint8_t closeError = platform::DosOk;
  // Bit 7 (0x80) marks a device rather than a file. SetDeviceInfo only logs its value and leaves
  // this one as it is.
  std::uint16_t deviceInfo = 0x80C0;  // a character device, as DOS reports LPT1
  std::vector<Call> calls;

  std::vector<Op> Ops() const {
    std::vector<Op> ops;
    for (const Call& call : calls) ops.push_back(call.op);
    return ops;
  }
  // One entry per Write call, failed ones included, so a test can see how the output was split up.
  std::vector<std::vector<std::uint8_t>> Writes() const {
    std::vector<std::vector<std::uint8_t>> writes;
    for (const Call& call : calls) {
      if (call.op == Op::Write) writes.push_back(call.bytes);
    }
    return writes;
  }

  // A DosOk in the queue lets that attempt succeed. With {3, DosOk, 5} queued, the first call
  // fails with 3, the second returns handle 5, the third fails with error 5 and the fourth returns
  // handle 6; a refused call uses up no handle number.
  platform::DosResult<platform::DosHandle> Create(std::string_view name) override {
    Log(Op::Create, std::string(name));
    std::uint8_t error = platform::DosOk;
    if (!createErrors.empty()) {
      error = createErrors.front();
      createErrors.pop_front();
    }
    if (error != platform::DosOk) return {error, 0};
    return {platform::DosOk, nextHandle_++};
  }
  platform::DosResult<platform::DosHandle> Open(std::string_view) override { return Other<platform::DosHandle>(); }
  platform::DosResult<std::uint16_t> GetDeviceInfo(platform::DosHandle handle) override {
    Log(Op::GetDeviceInfo, {}, handle);
    return {platform::DosOk, deviceInfo};
  }
  std::uint8_t SetDeviceInfo(platform::DosHandle handle, std::uint16_t info) override {
    Log(Op::SetDeviceInfo, {}, handle, info);
    return platform::DosOk;
  }
  platform::DosResult<std::uint16_t> Write(platform::DosHandle handle, std::span<const std::uint8_t> bytes) override {
    // The bytes are copied into the log, since the span is only a view of the caller's buffer.
    Log(Op::Write, {}, handle, 0, {bytes.begin(), bytes.end()});
    if (writeError != platform::DosOk) return {writeError, 0};
    return {platform::DosOk, static_cast<std::uint16_t>(bytes.size())};
  }
  std::uint8_t Close(platform::DosHandle handle) override {
    Log(Op::Close, {}, handle);
    return closeError;
  }

  // The int is a placeholder: only the log entry and the error of Other() are wanted here.
  std::uint8_t Seek(platform::DosHandle, std::uint32_t) override { return Other<int>().error; }
  platform::DosResult<std::uint16_t> Read(platform::DosHandle, std::span<std::uint8_t>) override {
    return Other<std::uint16_t>();
  }
  std::uint8_t Delete(std::string_view) override { return Other<int>().error; }
  std::uint8_t CloseAndDelete(platform::DosHandle) override { return Other<int>().error; }
  std::uint8_t TrueName(std::string_view, platform::DosPath&) override { return Other<int>().error; }
  std::uint8_t FindFirst(std::string_view, std::uint8_t, platform::FindRecord&) override {
    return Other<int>().error;
  }
  std::uint8_t FindNext(platform::FindRecord&) override { return Other<int>().error; }
  std::int32_t FreeSpace(std::uint8_t) override {
    Other<int>();
    return -1;
  }
  void SelectDisk(std::uint8_t) override { Other<int>(); }
  std::uint8_t CurrentDisk() override {
    Other<int>();
    // Drives count from 0 here, so 2 is C.
    return 2;
  }
  std::uint8_t CurrentDirectory(std::uint8_t, platform::DosPath&) override { return Other<int>().error; }
  std::uint8_t ChangeDirectory(std::string_view) override { return Other<int>().error; }

 private:
  void Log(Op op, std::string name = {}, platform::DosHandle handle = 0, std::uint16_t value = 0,
           std::vector<std::uint8_t> bytes = {}) {
    calls.push_back(Call{op, std::move(name), handle, value, std::move(bytes)});
  }

  // Logs the call without its arguments and answers "file not found" with a zero value of the type
  // the caller needs.
  template <class T>
  platform::DosResult<T> Other() {
    Log(Op::Other);
    return {platform::DosFileNotFound, T{}};
  }

  // Counts upwards and is not reset by Close, so each successful Create has its own number in the
  // log.
  platform::DosHandle nextHandle_ = 5;
};

}  // namespace fakes
