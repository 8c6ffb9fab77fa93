/*
 * Describes an image picker's settings and delivers its one answer, a picked item or a
 * cancellation, to the delegate. finishPicking and cancel share answered_, so whichever succeeds
 * first makes later calls to either return false.
 */
#include "platform/uikit/ui_image_picker_controller.h"

#include <algorithm>

#include "platform/uikit/modal_style_number.h"

namespace zol {
namespace {

const char* sourceName(UIImagePickerControllerSourceType source) {
  switch (source) {
    case UIImagePickerControllerSourceType::Camera: return "camera";
    case UIImagePickerControllerSourceType::SavedPhotosAlbum: return "savedPhotosAlbum";
    // Shares the return below, which also serves values outside the enum.
    case UIImagePickerControllerSourceType::PhotoLibrary: break;
  }
  return "photoLibrary";
}

const char* qualityName(UIImagePickerControllerQualityType quality) {
  switch (quality) {
    case UIImagePickerControllerQualityType::High: return "high";
    case UIImagePickerControllerQualityType::Low: return "low";
    case UIImagePickerControllerQualityType::Medium: break;
  }
  return "medium";
}

}  // namespace

Value UIImagePickerController::describeDetails() const {
  // An explicitly requested presentation style is reported as given; otherwise the number is
  // derived from the current style.
  Value details{{"sourceType", sourceName(sourceType)},
                {"mediaTypes", mediaTypes},
                {"videoQuality", qualityName(videoQuality)},
                {"videoMaximumDuration", videoMaximumDuration},
                {"cameraDevice", cameraDevice == UIImagePickerControllerCameraDevice::Front ? "front" : "rear"},
                {"modalPresentationStyle", requestedPresentationStyle.value_or(modalPresentationStyleNumber(modalPresentationStyle()))}};
  return details;
}

bool UIImagePickerController::allowsMediaType(const std::string& type) const {
  // The match is exact, and an empty mediaTypes list accepts nothing.
  return std::find(mediaTypes.begin(), mediaTypes.end(), type) != mediaTypes.end();
}

bool UIImagePickerController::finishPicking(UIImagePickerMediaInfo info) {
  // A refused media type leaves answered_ unset, so the picker can still be answered.
  if (answered_ || !allowsMediaType(info.mediaType)) return false;
  // Set before the delegate runs, so a call to cancel from inside the callback returns false.
  answered_ = true;
  // The delegate may release the picker, so this reference holds it until the call returns.
  auto keep = shared_from_this();
  if (delegate_) delegate_->imagePickerDidFinishPicking(*this, std::move(info));
  return true;
}

bool UIImagePickerController::cancel() {
  if (answered_) return false;
  answered_ = true;
  auto keep = shared_from_this();
  // Without a delegate the cancellation still counts as the answer.
  if (delegate_) delegate_->imagePickerDidCancel(*this);
  return true;
}

}  // namespace zol
