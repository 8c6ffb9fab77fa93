#pragma once
// The system's type registry: file-name extensions to MIME types (from the system
// MIME table, /etc/mime.types) and to uniform type identifiers ("public.jpeg").
// Immutable once built; thread-safe.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zol {

class FileTypeRegistry {
 public:
  // The registry of the system's MIME table, read once per process; empty when the
  // table cannot be read (logged).
  static const FileTypeRegistry& system();
  // A registry of a table in mime.types form ("type ext ext ...", # comments).
  static FileTypeRegistry fromMimeTable(std::string_view table);

  // Extensions match without regard to case; none when the table has no entry.
  std::optional<std::string> mimeTypeForExtension(std::string_view extension) const;
  // "public.jpeg", "com.apple.quicktime-movie", ...; for other extensions
  // "public.image" / "public.movie" / "public.audio" by the MIME type, else "public.data".
  std::string typeIdentifierForExtension(std::string_view extension) const;

  static bool typeIdentifierIsImage(std::string_view typeIdentifier);
  static bool typeIdentifierIsMovie(std::string_view typeIdentifier);

 private:
  std::map<std::string, std::string, std::less<>> mimeTypes_;  // lower-case extension -> MIME type
};

}  // namespace zol
