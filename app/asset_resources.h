#pragma once
// References to named entries of the application's asset catalogue. No entry is
// declared and nothing in the host uses them; they exist for generated code.
// Equal when name and bundle are equal; the hash feeds the name, then the bundle.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace zol {

struct ColorResource {
  std::string name;
  std::filesystem::path bundle;  // the bundle directory holding the catalogue
  friend bool operator==(const ColorResource&, const ColorResource&) = default;
};

struct ImageResource {
  std::string name;
  std::filesystem::path bundle;
  friend bool operator==(const ImageResource&, const ImageResource&) = default;
};

// Combines like boost::hash_combine: order matters, so (a, b) and (b, a) differ.
inline std::size_t hashResource(const std::string& name, const std::filesystem::path& bundle) {
  std::size_t seed = std::hash<std::string>{}(name);
  seed ^= std::filesystem::hash_value(bundle) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  return seed;
}

}  // namespace zol

template <>
struct std::hash<zol::ColorResource> {
  std::size_t operator()(const zol::ColorResource& resource) const { return zol::hashResource(resource.name, resource.bundle); }
};

template <>
struct std::hash<zol::ImageResource> {
  std::size_t operator()(const zol::ImageResource& resource) const { return zol::hashResource(resource.name, resource.bundle); }
};
