#pragma once
// The values the crash-safety helper writes: each names its key and length and ends
// in a marker, so a reader can tell a whole value from a torn one.

#include <cstddef>
#include <string>
#include <string_view>

namespace zol::storage::testing {

inline std::string crashKey(int index) { return "key-" + std::to_string(index); }

// 0: the key is removed in this generation. Keys move between inline values, value
// files and absence from one generation to the next.
inline std::size_t crashValueLength(int index, long generation) {
  switch ((index * 7 + generation) % 4) {
    case 0: return 60;
    case 1: return 1500;
    case 2: return 0;
    default: return 3000;
  }
}

inline std::string crashValue(const std::string& key, long generation, std::size_t length) {
  const std::string head = key + "|" + std::to_string(generation) + "|" + std::to_string(length) + "|";
  return head + std::string(length, static_cast<char>('a' + generation % 26)) + "|end";
}

// True when `value` is exactly what crashValue wrote for `key`.
inline bool isWholeCrashValue(const std::string& key, std::string_view value) {
  if (!value.starts_with(key + "|") || !value.ends_with("|end")) return false;
  std::size_t generationEnd = value.find('|', key.size() + 1);
  if (generationEnd == std::string_view::npos) return false;
  const long generation = std::stol(std::string(value.substr(key.size() + 1, generationEnd - key.size() - 1)));
  std::size_t lengthEnd = value.find('|', generationEnd + 1);
  if (lengthEnd == std::string_view::npos) return false;
  const std::size_t length = std::stoul(std::string(value.substr(generationEnd + 1, lengthEnd - generationEnd - 1)));
  return value == crashValue(key, generation, length);
}

}  // namespace zol::storage::testing
