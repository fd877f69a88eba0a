#pragma once

#include <cstdint>
#include <string>

namespace platform::linux_host {

// What the printer has done, for the status line. Texts are German UTF-8.
struct PrinterActivity {
  bool printing = false;        // a job has had bytes and is not yet closed
  std::uint64_t jobBytes = 0;   // bytes of that job so far
  std::uint64_t jobsEnded = 0;  // counts every job that was closed
  std::string lastJob;          // where the last closed job went; empty before the first
  std::string problem;          // why printing cannot work as set up; empty while it can
};

}  // namespace platform::linux_host
