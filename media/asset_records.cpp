/*
 * Turns a picked or captured image or video into a file in the temporary directory and a record
 * that describes it to the script. Images start from a decoded picture and its bytes, are scaled
 * or encoded anew only when the options call for it, and are written under a new name. Videos are
 * moved or copied as files and, if asked, converted to MP4. The two fail differently: an image
 * record is returned even when a step failed and was logged, while a video that cannot be taken
 * over or converted gives an error.
 */
#include "media/asset_records.h"

#include <unistd.h>

#include <cctype>
#include <system_error>

#include "media/image_rules.h"
#include "platform/date_formatter.h"
#include "platform/file_types.h"
#include "platform/foundation/crypto.h"
#include "platform/foundation/file_system.h"
#include "platform/log.h"
#include "platform/video.h"

namespace zol::media {
namespace {

constexpr std::string_view kLogCategory = "MediaPicker";

void addLibraryFacts(Value& record, const std::optional<PHAsset>& asset, const PickerOptions& options,
                     const AssetContext& context) {
  if (!options.includeExtra || !asset) return;
  record["timestamp"] = dates::formatTimestamp(asset->creationDate, context.timeZone);
  record["id"] = asset->localIdentifier;
}

// Uses the overload that does not throw; a file that cannot be measured gives nullopt, and the
// callers then leave fileSize out of the record.
std::optional<std::uintmax_t> fileSize(const std::filesystem::path& file) {
  std::error_code error;
  auto size = std::filesystem::file_size(file, error);
  if (error) return std::nullopt;
  return size;
}

Unexpected<Error> takeOverError(const std::error_code& error, const std::filesystem::path& file) {
  return unexpected(Error::make("posix", error.value(),
                                "The file \"" + file.filename().string() + "\" couldn't be saved: " + error.message()));
}

// Moves `source` to `target` when it may be written, else copies it, replacing `target`.
Expected<void> takeOver(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::error_code error;
  // When both paths name one file there is nothing to move, and the remove below would delete the
  // only copy.
  if (std::filesystem::equivalent(source, target, error)) return {};
  std::filesystem::remove(target, error);
  // A source this process may not write is left where it is and copied instead.
  if (::access(source.c_str(), W_OK) == 0) {
    std::filesystem::rename(source, target, error);
    if (!error) return {};
    // A rename cannot cross file systems. That one error goes on to the copy below, which leaves
    // the source in place; any other is returned.
    if (error != std::errc::cross_device_link) return takeOverError(error, source);
  }
  error.clear();
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return takeOverError(error, source);
  return {};
}

Value videoFacts(const std::filesystem::path& file) {
  Value record = Value::object();
  record["uri"] = fileUrlString(file);
  record["fileName"] = file.filename().string();
  auto extension = file.extension().string();
  // extension() includes the dot, but the registry is asked without it: ".mov" becomes "mov".
  if (!extension.empty()) extension.erase(0, 1);
  if (auto mimeType = FileTypeRegistry::system().mimeTypeForExtension(extension)) record["type"] = *mimeType;
  if (auto size = fileSize(file)) record["fileSize"] = *size;
  // A movie that cannot be read still gets a record, with the default values of MovieInfo for size
  // and duration.
  auto info = video::readMovieInfo(file).value_or(video::MovieInfo{});
  record["width"] = info.width;
  record["height"] = info.height;
  record["duration"] = info.durationSeconds;
  return record;
}

// Compares without regard to case, so ".MP4" counts and ".mov" does not. The cast to unsigned char
// is needed because tolower is undefined for negative values.
bool isMpeg4Extension(std::filesystem::path extension) {
  std::string text = extension.string();
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text == ".mp4";
}

}  // namespace

std::string fileUrlString(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path.lexically_normal().string()) {
    bool plain = std::isalnum(c) || std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      url.push_back(static_cast<char>(c));
    } else {
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 0xF]);
    }
  }
  return url;
}

Value buildImageRecord(const Image& picked, const std::optional<std::string>& pickedBytes,
                       const std::optional<PHAsset>& asset, const PickerOptions& options, PickSource source,
                       const AssetContext& context) {
  Image image = picked;
  // A camera photo is always encoded as JPEG below; for other sources the type comes from the
  // bytes, with an empty string standing in for missing ones.
  std::string fileType = source == PickSource::Camera ? "jpg" : imageFileType(pickedBytes.value_or(std::string()));
  std::string data = pickedBytes.value_or(std::string());
  if (source == PickSource::Camera) {
    // The photo as the camera hands it over: JPEG with its orientation as an EXIF tag.
    data = image.jpegData(1.0).value_or(std::string());
    // Comes before scaling, so the album receives the photo at full size whatever maxWidth and
    // maxHeight say. A failure here is only logged and does not stop the pick.
    if (options.saveToPhotos && context.library) {
      if (auto saved = context.library->addImageData(data, "jpg"); !saved)
        log::warning(kLogCategory, "could not save the photo to the album: " + saved.error().describe());
    }
  }

  bool redrawn = false;
  // A GIF keeps its picked bytes and size, because the encoding below yields only PNG or JPEG and
  // would not match its type.
  if (fileType != "gif") {
    if (auto size = fittedSize({image.width(), image.height()}, options.maxWidth, options.maxHeight)) {
      if (auto drawn = image.redrawn(size->width, size->height)) {
        // Replaces the local image, so the width and height in the record are those of the scaled
        // picture.
        image = *drawn;
        redrawn = true;
      } else {
        log::error(kLogCategory, "could not scale image");
      }
    }
  }
  // Without a reason to encode, `data` stays byte for byte as it was picked. After a redraw it
  // still holds the old picture, so it has to be made anew.
  if (fileType != "gif" && needsReencoding(redrawn, options.quality)) {
    auto encoded = fileType == "png" ? image.pngData() : image.jpegData(options.quality);
    if (encoded) {
      data = std::move(*encoded);
    } else {
      log::error(kLogCategory, "could not encode image: " + encoded.error().describe());
    }
  }

  // The new UUID keeps two picks from overwriting each other's file.
  std::string fileName = crypto::uuidString() + "." + fileType;
  auto path = (context.temporaryDirectory / fileName).lexically_normal();
  Value record = Value::object();
  record["uri"] = fileUrlString(path);
  record["fileName"] = fileName;
  record["type"] = "image/" + fileType;
  auto written = fs::createDirectories(context.temporaryDirectory);
  if (written) written = fs::writeFileAtomically(path, data);
  // fileSize is present only after a successful write; uri and fileName are set in either case.
  if (written) {
    if (auto size = fileSize(path)) record["fileSize"] = *size;
  } else {
    log::error(kLogCategory, "could not write " + fileName + ": " + written.error().describe());
  }
  record["width"] = image.width();
  record["height"] = image.height();
  // Encoded from memory and not from the file, so it does not depend on the write above.
  if (options.includeBase64) record["base64"] = crypto::base64Encode(data);
  addLibraryFacts(record, asset, options, context);
  return record;
}

Expected<Value> buildVideoRecord(const std::filesystem::path& sourceFile, const std::optional<PHAsset>& asset,
                                 const PickerOptions& options, PickSource source, const AssetContext& context) {
  auto directory = context.temporaryDirectory.lexically_normal();
  // Videos keep their file name, so a later one with the same name replaces the earlier file.
  auto target = directory / sourceFile.filename();
  // Has to come before takeOver, which may move sourceFile away.
  if (source == PickSource::Camera && options.saveToPhotos && context.library) {
    if (auto saved = context.library->addAsset(sourceFile); !saved)
      log::warning(kLogCategory, "could not save the video to the album: " + saved.error().describe());
  }
  ZOL_TRY(fs::createDirectories(directory));
  ZOL_TRY(takeOver(sourceFile, target));

  // Only the extension decides: "clip.mov" is converted into a new file with a UUID name,
  // "clip.MP4" is passed on as it is.
  if (options.formatAsMp4 && !isMpeg4Extension(target.extension())) {
    auto converted = directory / (crypto::uuidString() + ".mp4");
    std::error_code ignored;
    std::filesystem::remove(converted, ignored);
    if (auto exported = video::exportMpeg4Passthrough(target, converted); !exported) {
      // An empty record would look like a success to the script; report the failure.
      return unexpected(Error::make("video", 1, "The video could not be converted to MPEG-4: " +
                                                    exported.error().message));
    }
    return videoFacts(converted);
  }
  Value record = videoFacts(target);
  addLibraryFacts(record, asset, options, context);
  return record;
}

}  // namespace zol::media
