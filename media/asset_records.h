#pragma once
// Asset records: a picked photo or video written into the application's temporary
// directory and described for the script application. Any thread; each call works on
// its own files. File names come from a new UUID or from the picked file's own name,
// never from a directory a caller gives: everything is written into the temporary
// directory.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "media/picker_options.h"
#include "platform/expected.h"
#include "platform/imaging.h"
#include "platform/photos.h"
#include "platform/value.h"

namespace zol::media {

enum class PickSource { Camera, Library };

struct AssetContext {
  std::filesystem::path temporaryDirectory;
  std::string timeZone;  // for "timestamp"
  std::shared_ptr<PhotoLibrary> library;  // where saveToPhotos saves
};

// `pickedBytes`: the library item's bytes; none for a camera photo.
Value buildImageRecord(const Image& image, const std::optional<std::string>& pickedBytes,
                       const std::optional<PHAsset>& asset, const PickerOptions& options, PickSource source,
                       const AssetContext& context);

// Takes `sourceFile` over into the temporary directory (moved when it may be written,
// else copied) and, with formatAsMp4, exports an MPEG-4 copy beside it. The error
// carries the failure's reason.
Expected<Value> buildVideoRecord(const std::filesystem::path& sourceFile, const std::optional<PHAsset>& asset,
                                 const PickerOptions& options, PickSource source, const AssetContext& context);

// "file:///..." with the path percent-encoded as NSURL writes it.
std::string fileUrlString(const std::filesystem::path& path);

}  // namespace zol::media
