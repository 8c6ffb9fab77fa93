#pragma once
// UIImagePickerController of the headless UIKit model: the system camera interface.
// What the person takes, or that they press cancel, arrives through takeMedia and
// cancel (device control) and goes to the delegate, which dismisses the picker.
// Main thread only. The delegate is not owned.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/ui_view_controller.h"

namespace zol {

enum class UIImagePickerControllerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
enum class UIImagePickerControllerQualityType { High = 0, Medium = 1, Low = 2 };
enum class UIImagePickerControllerCameraDevice { Rear = 0, Front = 1 };

inline constexpr const char* kUTTypeImage = "public.image";
inline constexpr const char* kUTTypeMovie = "public.movie";

// The info dictionary of a finished pick.
struct UIImagePickerMediaInfo {
  std::string mediaType;                         // kUTTypeImage or kUTTypeMovie
  std::optional<std::string> originalImage;      // the photo, encoded
  std::optional<std::string> editedImage;        // when the person edited it
  std::optional<std::filesystem::path> mediaURL;  // the movie file
  std::optional<std::string> referenceURL;       // a library item's URL; none for a fresh capture
};

class UIImagePickerController;

class UIImagePickerControllerDelegate {
 public:
  virtual ~UIImagePickerControllerDelegate() = default;
  virtual void imagePickerDidFinishPicking(UIImagePickerController& picker, UIImagePickerMediaInfo info) = 0;
  virtual void imagePickerDidCancel(UIImagePickerController& picker) = 0;
};

class UIImagePickerController final : public UIViewController {
 public:
  std::string className() const override { return "UIImagePickerController"; }
  Value describeDetails() const override;

  UIImagePickerControllerSourceType sourceType = UIImagePickerControllerSourceType::PhotoLibrary;
  std::vector<std::string> mediaTypes{kUTTypeImage};
  UIImagePickerControllerQualityType videoQuality = UIImagePickerControllerQualityType::Medium;
  double videoMaximumDuration = 600;
  UIImagePickerControllerCameraDevice cameraDevice = UIImagePickerControllerCameraDevice::Rear;
  // The style the caller asked for, as its UIModalPresentationStyle number, for
  // styles the model presents as another (popover).
  std::optional<int> requestedPresentationStyle;

  UIImagePickerControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(UIImagePickerControllerDelegate* delegate) { delegate_ = delegate; }

  bool allowsMediaType(const std::string& type) const;
  // The person's answer, once: false when already answered or the type is not allowed.
  bool finishPicking(UIImagePickerMediaInfo info);
  bool cancel();
  bool answered() const { return answered_; }

 private:
  UIImagePickerControllerDelegate* delegate_ = nullptr;
  bool answered_ = false;
};

}  // namespace zol
