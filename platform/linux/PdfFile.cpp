#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "platform/linux/PdfPrintout.h"

namespace platform::linux_host {

int CreateJobFile(const std::string& directory, std::time_t began, std::string& path) {
  std::tm local{};
  localtime_r(&began, &local);
  char stem[64];
  std::strftime(stem, sizeof stem, "druck-%Y-%m-%d-%H%M%S", &local);
  const std::string base = directory + (directory.empty() || directory.back() == '/' ? "" : "/") + stem;
  // O_EXCL: a name that is taken, even by a link pointing elsewhere, is never
  // opened, so no file there is ever overwritten or followed.
  for (int number = 1; number < 1000; ++number) {
    path = base + (number == 1 ? "" : "-" + std::to_string(number)) + ".pdf";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace platform::linux_host
