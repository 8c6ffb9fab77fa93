/*
 * Walks the file from header to header: it notes the four-character type, then seeks over the
 * payload without reading it, so nested atoms do not appear. A file that cannot be opened gives an
 * empty list.
 */
#pragma once
// The top-level atom types of an ISO media file, in file order.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zol::testing {

inline std::vector<std::string> topLevelAtoms(const std::filesystem::path& file) {
  std::vector<std::string> atoms;
  std::ifstream in(file, std::ios::binary);
  while (in) {
    unsigned char header[8];
    if (!in.read(reinterpret_cast<char*>(header), 8)) break;
    std::uint64_t size = (std::uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    atoms.emplace_back(reinterpret_cast<char*>(header + 4), 4);
    std::uint64_t skip = size - 8;
    // Size 1 means the real size follows in 8 more bytes, making a 16-byte header. Size 0 means
    // the atom runs to the end of the file, so the walk stops after noting it.
    if (size == 1) {
      unsigned char large[8];
      if (!in.read(reinterpret_cast<char*>(large), 8)) break;
      size = 0;
      for (unsigned char byte : large) size = (size << 8) | byte;
      skip = size - 16;
    } else if (size < 8) {
      break;
    }
    in.seekg(static_cast<std::streamoff>(skip), std::ios::cur);
  }
  return atoms;
}

}  // namespace zol::testing
