#pragma once
// The options a script application passes to captureMedia and chooseMedia. Every key
// is optional; a key that is absent or of a kind not recognised takes its default.

#include <optional>

#include "platform/uikit/ph_picker_view_controller.h"
#include "platform/uikit/ui_image_picker_controller.h"
#include "platform/uikit/ui_modal_presentation.h"
#include "platform/value.h"

namespace zol::media {

enum class MediaKind { Unspecified, Photo, Video, Mixed };

struct PickerOptions {
  MediaKind mediaType = MediaKind::Unspecified;
  UIImagePickerControllerQualityType videoQuality = UIImagePickerControllerQualityType::Medium;
  double durationLimit = 0;
  UIImagePickerControllerCameraDevice cameraDevice = UIImagePickerControllerCameraDevice::Rear;
  bool saveToPhotos = false;
  int selectionLimit = 0;
  PHPickerConfigurationAssetRepresentationMode representationMode =
      PHPickerConfigurationAssetRepresentationMode::Automatic;
  // UIKit's style number ("currentContext" = 3 by default) and the model's style it shows as.
  int presentationStyleNumber = 3;
  UIModalPresentationStyle presentationStyle = UIModalPresentationStyle::CurrentContext;
  bool includeExtraKeyPresent = false;
  bool includeExtra = false;
  bool includeBase64 = false;
  double maxWidth = 0;
  double maxHeight = 0;
  double quality = 0;
  bool formatAsMp4 = false;

  static PickerOptions fromValue(const Value& options);
};

}  // namespace zol::media
