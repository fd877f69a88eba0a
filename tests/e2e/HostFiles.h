#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace e2e {

// A host file's bytes as they stand; empty when it cannot be read.
inline std::string HostFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline bool WriteHostFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  return static_cast<bool>(file.flush());
}

}  // namespace e2e
