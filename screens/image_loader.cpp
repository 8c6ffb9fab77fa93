/*
 * Checks that an image source can be read and wraps its details in a UIImage without keeping the
 * bytes. loadImage runs checkSource first, and its error becomes the result; otherwise the image
 * is filled from the source's fields. Both outcomes leave through the same post to the main queue,
 * so the completion runs from a queued task, not inside loadImage.
 */
#include "screens/image_loader.h"

#include <filesystem>

#include "platform/foundation/bundle.h"
#include "platform/foundation/crypto.h"
#include "screens/script_values.h"

namespace zol {

namespace {
Expected<void> checkSource(Environment& environment, const std::string& uri) {
  if (uri.rfind("data:", 0) == 0) {
    auto comma = uri.find(',');
    if (comma == std::string::npos) return unexpected(Error::make("image", 1, "image source: a data URI without data"));
    std::string_view header(uri.data(), comma);
    if (header.find(";base64") != std::string_view::npos) {
      auto bytes = crypto::base64Decode(std::string_view(uri).substr(comma + 1));
      // An empty payload after ";base64," fails just like undecodable text.
      if (!bytes || bytes->empty()) return unexpected(Error::make("image", 1, "image source: the data URI's Base64 is not valid"));
    }
    return {};
  }
  std::filesystem::path path;
  if (uri.rfind("file://", 0) == 0) {
    path = uri.substr(7);
  } else if (uri.find("://") == std::string::npos && !uri.empty()) {
    path = uri;
    if (path.is_relative()) path = environment.mainBundle.bundlePath() / path;
  } else {
    return unexpected(Error::make("image", 1, "image source: only data and file sources can be loaded, not " + uri));
  }
  std::error_code error;
  // The error_code overload reports a failed lookup as false instead of throwing, so it ends in
  // the same error as a missing file.
  if (!std::filesystem::is_regular_file(path, error)) return unexpected(Error::make("image", 1, "image source: no file at " + path.string()));
  return {};
}
}  // namespace

void LocalImageLoader::loadImage(const Value& source, Completion completion) {
  std::string uri = stringOr(member(source, "uri"));
  Expected<UIImagePointer> result = [&]() -> Expected<UIImagePointer> {
    auto checked = checkSource(environment_, uri);
    if (!checked) return unexpected(checked.error());
    UIImage image;
    image.origin = UIImage::Origin::Loaded;
    // A data URI is named by its header alone, which keeps the payload out of the name:
    // "data:image/png;base64,AAAA" gives "data:image/png;base64".
    image.name = uri.rfind("data:", 0) == 0 ? uri.substr(0, uri.find(',')) : uri;
    image.size = Size{numberOr(member(source, "width"), 0), numberOr(member(source, "height"), 0)};
    image.scale = numberOr(member(source, "scale"), 1);
    return std::make_shared<const UIImage>(std::move(image));
  }();
  environment_.dispatch.mainQueue()->post(
      [completion = std::move(completion), result = std::move(result)]() mutable { completion(std::move(result)); });
}

}  // namespace zol
