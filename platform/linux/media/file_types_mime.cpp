/*
 * Maps file extensions to MIME types and type identifiers, and tells image identifiers from movie
 * ones. The shared registry is parsed from the system's MIME table on first use. An identifier
 * comes from the fixed list if the extension is there, otherwise from the main category of its
 * MIME type. Extensions are lower-cased both when stored and when looked up, so their case does
 * not matter.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/file_types.h"
#include "platform/log.h"

namespace zol {
namespace {

constexpr const char* kSystemMimeTable = "/etc/mime.types";

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which
  // bytes above 127 can be in a plain char.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

// The identifiers the photo picker registers for the media it knows by name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kKnownTypes{{
    {"jpg", "public.jpeg"},  {"jpeg", "public.jpeg"},  {"png", "public.png"},   {"gif", "com.compuserve.gif"},
    {"heic", "public.heic"}, {"heif", "public.heif"},  {"webp", "org.webmproject.webp"},
    {"tif", "public.tiff"},  {"tiff", "public.tiff"},  {"bmp", "com.microsoft.bmp"},
    {"mov", "com.apple.quicktime-movie"},              {"qt", "com.apple.quicktime-movie"},
    {"mp4", "public.mpeg-4"}, {"m4v", "com.apple.m4v-video"}, {"3gp", "public.3gpp"}, {"avi", "public.avi"},
}};

// Includes the generic "public.image", so a picture recognised only by its MIME type still counts
// as an image.
constexpr std::array<std::string_view, 8> kImageTypes{"public.image", "public.jpeg",  "public.png",
                                                      "com.compuserve.gif", "public.heic", "public.heif",
                                                      "org.webmproject.webp", "public.tiff"};
constexpr std::array<std::string_view, 6> kMovieTypes{"public.movie", "com.apple.quicktime-movie", "public.mpeg-4",
                                                      "com.apple.m4v-video", "public.3gpp", "public.avi"};

}  // namespace

const FileTypeRegistry& FileTypeRegistry::system() {
  // The static is initialised once, even with several threads calling. If the table cannot be
  // read, the empty registry stays for the whole run, but kKnownTypes still resolves.
  static const FileTypeRegistry registry = [] {
    std::ifstream file(kSystemMimeTable);
    if (!file) {
      log::warning("FileTypeRegistry", std::string("cannot read ") + kSystemMimeTable + "; no MIME types are known");
      return FileTypeRegistry{};
    }
    std::stringstream text;
    text << file.rdbuf();
    return fromMimeTable(text.str());
  }();
  return registry;
}

// A line such as "image/jpeg jpeg jpg # photo" adds two entries, jpeg and jpg, both mapped to
// image/jpeg. A type without extensions adds nothing.
FileTypeRegistry FileTypeRegistry::fromMimeTable(std::string_view table) {
  FileTypeRegistry registry;
  std::istringstream lines{std::string(table)};
  std::string line;
  while (std::getline(lines, line)) {
    // Without a '#', find returns npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string mimeType;
    if (!(words >> mimeType)) continue;
    std::string extension;
    // The first entry for an extension wins, as in the system table's readers.
    while (words >> extension) registry.mimeTypes_.emplace(lowerCase(extension), mimeType);
  }
  return registry;
}

// A leading dot is not stripped, so callers pass "jpg" rather than ".jpg".
std::optional<std::string> FileTypeRegistry::mimeTypeForExtension(std::string_view extension) const {
  auto found = mimeTypes_.find(lowerCase(extension));
  if (found == mimeTypes_.end()) return std::nullopt;
  return found->second;
}

// "JPG" is found in the fixed list as public.jpeg. An extension absent there but listed as
// image/svg+xml becomes public.image, and one with no usable MIME type becomes public.data, so the
// result is never empty.
std::string FileTypeRegistry::typeIdentifierForExtension(std::string_view extension) const {
  std::string lower = lowerCase(extension);
  for (const auto& [known, identifier] : kKnownTypes) {
    if (known == lower) return std::string(identifier);
  }
  auto mimeType = mimeTypeForExtension(lower);
  if (mimeType && mimeType->starts_with("image/")) return "public.image";
  if (mimeType && mimeType->starts_with("video/")) return "public.movie";
  if (mimeType && mimeType->starts_with("audio/")) return "public.audio";
  return "public.data";
}

// Besides the listed names, any identifier containing "live-photo" is accepted as an image.
bool FileTypeRegistry::typeIdentifierIsImage(std::string_view typeIdentifier) {
  return std::find(kImageTypes.begin(), kImageTypes.end(), typeIdentifier) != kImageTypes.end() ||
         typeIdentifier == "com.microsoft.bmp" || typeIdentifier.find("live-photo") != std::string_view::npos;
}

bool FileTypeRegistry::typeIdentifierIsMovie(std::string_view typeIdentifier) {
  return std::find(kMovieTypes.begin(), kMovieTypes.end(), typeIdentifier) != kMovieTypes.end();
}

}  // namespace zol
