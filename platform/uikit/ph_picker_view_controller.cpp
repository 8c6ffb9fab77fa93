/*
 * Models a photo picker whose outcome is supplied by a caller instead of a screen. finishPicking()
 * checks the proposed results against the configuration, using shows() and through it the type
 * identifiers of each item, and only then passes them to the delegate. describeDetails() reports
 * the same configuration as named values.
 */
#include "platform/uikit/ph_picker_view_controller.h"

#include <algorithm>

#include "platform/uikit/modal_style_number.h"
#include "platform/uikit/ui_image_picker_controller.h"

namespace zol {
namespace {

const char* filterName(PHPickerFilter filter) {
  switch (filter) {
    case PHPickerFilter::Images: return "images";
    case PHPickerFilter::Videos: return "videos";
    case PHPickerFilter::ImagesOrVideos: return "imagesOrVideos";
    case PHPickerFilter::Any: break;
  }
  return "any";
}

const char* modeName(PHPickerConfigurationAssetRepresentationMode mode) {
  switch (mode) {
    case PHPickerConfigurationAssetRepresentationMode::Current: return "current";
    case PHPickerConfigurationAssetRepresentationMode::Compatible: return "compatible";
    case PHPickerConfigurationAssetRepresentationMode::Automatic: break;
  }
  return "automatic";
}

Unexpected<Error> pickerError(std::string message) { return unexpected(Error::make("picker", 1, std::move(message))); }

}  // namespace

bool PHItemProvider::hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const {
  // Identifiers are compared as exact strings with no knowledge of the type hierarchy, so an item
  // registered as "public.jpeg" counts as an image only if the image type is listed too.
  return std::find(registered_.begin(), registered_.end(), typeIdentifier) != registered_.end() ||
         std::find(conforming_.begin(), conforming_.end(), typeIdentifier) != conforming_.end();
}

void PHItemProvider::loadFileRepresentation(const std::string& typeIdentifier, FileHandler handler) const {
  // Without a loader the handler receives the error before this call returns, on the caller's
  // thread.
  if (!loader_) return handler(pickerError("the item has no file representation"));
  loader_(typeIdentifier, std::move(handler));
}

Value PHPickerViewController::describeDetails() const {
  return Value{{"selectionLimit", configuration_.selectionLimit},
               {"filter", filterName(configuration_.filter)},
               {"assetRepresentationMode", modeName(configuration_.preferredAssetRepresentationMode)},
               {"photoLibrary", configuration_.photoLibrary},
               {"modalPresentationStyle",
                requestedPresentationStyle.value_or(modalPresentationStyleNumber(modalPresentationStyle()))}};
}

bool PHPickerViewController::shows(const PHItemProvider& item) const {
  bool image = item.hasItemConformingToTypeIdentifier(kUTTypeImage);
  bool movie = item.hasItemConformingToTypeIdentifier(kUTTypeMovie);
  switch (configuration_.filter) {
    case PHPickerFilter::Images: return image;
    case PHPickerFilter::Videos: return movie;
    case PHPickerFilter::ImagesOrVideos: return image || movie;
    case PHPickerFilter::Any: break;
  }
  // With Any, even an item that is neither image nor movie is shown.
  return true;
}

Expected<void> PHPickerViewController::finishPicking(std::vector<PHPickerResult> results) {
  if (answered_) return pickerError("the picker was already answered");
  int limit = configuration_.selectionLimit;
  // Testing for a positive limit first keeps a negative one from becoming a huge unsigned number;
  // zero and below mean no limit.
  if (limit > 0 && results.size() > static_cast<std::size_t>(limit)) {
    return pickerError("the picker allows at most " + std::to_string(limit) + " item" + (limit == 1 ? "" : "s"));
  }
  for (std::size_t i = 0; i < results.size(); ++i) {
    if (!results[i].itemProvider || !shows(*results[i].itemProvider))
      return pickerError("item " + std::to_string(i + 1) + " is not shown by the picker's filter");
  }
  // Set only after the checks, so a refused choice can be tried again, and before the delegate
  // runs, so a nested call from it is refused.
  answered_ = true;
  // Keeps the picker alive through the call even if the delegate releases the last other
  // reference.
  auto keep = shared_from_this();
  if (delegate_) delegate_->pickerDidFinishPicking(*this, std::move(results));
  return {};
}

}  // namespace zol
