/*
 * Turns the script's loosely typed options into a PickerOptions without reporting errors. Small
 * readers fetch a key by kind and fall back to an empty text, false or 0; fromValue maps those
 * results onto the fields, and a named choice it does not know leaves the field's default. Options
 * that are not an object give the plain defaults.
 */
#include "media/picker_options.h"

#include <cmath>
#include <limits>
#include <string>

namespace zol::media {
namespace {

std::string text(const Value& options, const char* key) {
  auto found = options.find(key);
  return found != options.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool flag(const Value& options, const char* key) {
  auto found = options.find(key);
  return found != options.end() && found->is_boolean() && found->get<bool>();
}

// Infinity and NaN count as absent, so later comparisons and casts get a finite number.
double number(const Value& options, const char* key) {
  auto found = options.find(key);
  if (found == options.end() || !found->is_number()) return 0;
  double value = found->get<double>();
  return std::isfinite(value) ? value : 0;
}

MediaKind mediaKind(const std::string& name) {
  if (name == "photo") return MediaKind::Photo;
  if (name == "video") return MediaKind::Video;
  if (name == "mixed") return MediaKind::Mixed;
  return MediaKind::Unspecified;
}

// The number and the shown style are kept apart because they can differ: "popover" is number 7 yet
// shown as FullScreen.
struct StyleEntry {
  const char* name;
  int number;
  UIModalPresentationStyle shownAs;
};

// A popover on a phone adapts to full screen; the model shows it that way.
constexpr StyleEntry kStyles[] = {
    {"fullScreen", 0, UIModalPresentationStyle::FullScreen},
    {"pageSheet", 1, UIModalPresentationStyle::PageSheet},
    {"formSheet", 2, UIModalPresentationStyle::FormSheet},
    {"currentContext", 3, UIModalPresentationStyle::CurrentContext},
    {"overFullScreen", 5, UIModalPresentationStyle::OverFullScreen},
    {"overCurrentContext", 6, UIModalPresentationStyle::OverCurrentContext},
    {"popover", 7, UIModalPresentationStyle::FullScreen},
};

}  // namespace

PickerOptions PickerOptions::fromValue(const Value& options) {
  PickerOptions parsed;
  if (!options.is_object()) return parsed;
  parsed.mediaType = mediaKind(text(options, "mediaType"));
  std::string quality = text(options, "videoQuality");
  // With neither name the field keeps Medium.
  if (quality == "high") parsed.videoQuality = UIImagePickerControllerQualityType::High;
  if (quality == "low") parsed.videoQuality = UIImagePickerControllerQualityType::Low;
  parsed.durationLimit = number(options, "durationLimit");
  if (text(options, "cameraType") == "front") parsed.cameraDevice = UIImagePickerControllerCameraDevice::Front;
  parsed.saveToPhotos = flag(options, "saveToPhotos");
  double limit = number(options, "selectionLimit");
  // The clamp comes before the cast, since casting a double beyond int's range is undefined. 2.9
  // gives 2, 0.5 and -3 give 0, and 1e12 gives 2147483647.
  parsed.selectionLimit =
      limit >= 1 ? static_cast<int>(std::min(limit, static_cast<double>(std::numeric_limits<int>::max()))) : 0;
  std::string mode = text(options, "assetRepresentationMode");
  if (mode == "current") parsed.representationMode = PHPickerConfigurationAssetRepresentationMode::Current;
  if (mode == "compatible") parsed.representationMode = PHPickerConfigurationAssetRepresentationMode::Compatible;
  std::string style = text(options, "presentationStyle");
  // An unknown or absent style matches no entry, so number and style both stay at currentContext.
  for (const auto& entry : kStyles) {
    if (style == entry.name) {
      parsed.presentationStyleNumber = entry.number;
      parsed.presentationStyle = entry.shownAs;
    }
  }
  // Presence is kept apart from the value: "includeExtra": false gives true here and false below,
  // and the session binds the library picker to the photo library on presence alone.
  parsed.includeExtraKeyPresent = options.contains("includeExtra");
  parsed.includeExtra = flag(options, "includeExtra");
  parsed.includeBase64 = flag(options, "includeBase64");
  // Negative sizes pass through; fittedSize treats them as no bound.
  parsed.maxWidth = number(options, "maxWidth");
  parsed.maxHeight = number(options, "maxHeight");
  parsed.quality = number(options, "quality");
  parsed.formatAsMp4 = flag(options, "formatAsMp4");
  return parsed;
}

}  // namespace zol::media
