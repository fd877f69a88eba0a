// zebsoak: the real zebterm driven for a given time by a seeded random mix
// of everything a ZEB68 system can say, every reply, the picture, the files
// and the printer checked against models.
//
//   zebsoak --seconds N --seed S [--report FILE] [--zebterm PATH]

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/soak/Soak.h"

namespace {

int Usage() {
  std::fputs("usage: zebsoak --seconds N --seed S [--report FILE] [--zebterm PATH]\n", stderr);
  return 2;
}

bool Number(const char* text, unsigned long long& out) {
  char* end = nullptr;
  out = std::strtoull(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  soak::Options options;
  options.zebterm = ZEBSOAK_ZEBTERM;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    unsigned long long number = 0;
    if (flag == "--seconds" && Number(value, number) && number <= 7ull * 24 * 3600) {
      options.seconds = static_cast<int>(number);
    } else if (flag == "--seed" && Number(value, number)) {
      options.seed = number;
    } else if (flag == "--report") {
      options.report = value;
    } else if (flag == "--zebterm") {
      options.zebterm = value;
    } else {
      return Usage();
    }
  }
  if (options.zebterm.empty()) {
    std::fputs("zebsoak: no zebterm (build it, or name it with --zebterm)\n", stderr);
    return 2;
  }
  soak::Soak run(options);
  return run.Run();
}
