#pragma once

namespace converters {

// Ctrl-C ends a converter at once with exit code 255, as the DOS break check
// did, at any point (also while it waits for an answer). A Ctrl-C that the
// caller asked to be ignored stays ignored. A closed pipe and a file size
// limit become failed writes instead of killing the program.
void InstallBreakHandler();

}  // namespace converters
