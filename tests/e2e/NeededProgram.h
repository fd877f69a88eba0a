#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace e2e {

// A test of the real programs fails, never skips, when one is missing: a
// skip would let a broken build pass. An empty path means the build has no
// target for the program.
inline ::testing::AssertionResult Runnable(const std::string& name, const std::string& path) {
  if (path.empty()) {
    return ::testing::AssertionFailure() << name << " is not part of this build (CMake found no target for it)";
  }
  if (access(path.c_str(), X_OK) != 0) {
    return ::testing::AssertionFailure() << name << " is not built: " << path << " cannot be run";
  }
  return ::testing::AssertionSuccess();
}

// What the end-to-end tests say when tmux is missing.
inline constexpr const char* NoTmux = "tmux is not installed; tools/install-deps --tests installs it";

}  // namespace e2e
