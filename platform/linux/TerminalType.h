#pragma once

namespace platform::linux_host {

// True for a type that terminfo knows but that cannot place the cursor
// (TERM=dumb): the whole picture would run together on one line. An unknown
// type is not judged here; newterm refuses it.
bool LacksCursorAddressing(const char* type, int fd);

}  // namespace platform::linux_host
