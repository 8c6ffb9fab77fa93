#pragma once
// PHPickerViewController of the headless UIKit model: the system photo picker.
// What the person chooses, or that they close it, arrives through finishPicking
// (device control) and goes to the delegate, which dismisses the picker. A swipe of
// its sheet goes to the presentation controller's delegate instead. Main thread only.
// The delegate is not owned.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/expected.h"
#include "platform/uikit/ui_view_controller.h"

namespace zol {

enum class PHPickerFilter { Any, Images, Videos, ImagesOrVideos };
enum class PHPickerConfigurationAssetRepresentationMode { Automatic = 0, Current = 1, Compatible = 2 };

struct PHPickerConfiguration {
  // Bound to the shared photo library: results carry their items' local identifiers.
  bool photoLibrary = false;
  int selectionLimit = 1;  // 0: no limit
  PHPickerFilter filter = PHPickerFilter::Any;
  PHPickerConfigurationAssetRepresentationMode preferredAssetRepresentationMode =
      PHPickerConfigurationAssetRepresentationMode::Automatic;
};

// NSItemProvider of a picked item.
class PHItemProvider {
 public:
  // The file lasts until the handler returns. Exactly once, on a background queue.
  using FileHandler = std::function<void(Expected<std::filesystem::path>)>;
  using FileLoader = std::function<void(const std::string& typeIdentifier, FileHandler)>;

  // `conformingTypes` are the supertypes the item also answers to ("public.image").
  PHItemProvider(std::vector<std::string> registeredTypeIdentifiers, std::vector<std::string> conformingTypes,
                 FileLoader loader)
      : registered_(std::move(registeredTypeIdentifiers)), conforming_(std::move(conformingTypes)),
        loader_(std::move(loader)) {}

  const std::vector<std::string>& registeredTypeIdentifiers() const { return registered_; }
  bool hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const;
  void loadFileRepresentation(const std::string& typeIdentifier, FileHandler handler) const;

 private:
  std::vector<std::string> registered_;
  std::vector<std::string> conforming_;
  FileLoader loader_;
};

struct PHPickerResult {
  std::optional<std::string> assetIdentifier;
  std::shared_ptr<const PHItemProvider> itemProvider;
};

class PHPickerViewController;

class PHPickerViewControllerDelegate {
 public:
  virtual ~PHPickerViewControllerDelegate() = default;
  // Empty results: the person closed the picker without choosing.
  virtual void pickerDidFinishPicking(PHPickerViewController& picker, std::vector<PHPickerResult> results) = 0;
};

class PHPickerViewController final : public UIViewController {
 public:
  explicit PHPickerViewController(PHPickerConfiguration configuration) : configuration_(configuration) {}

  std::string className() const override { return "PHPickerViewController"; }
  Value describeDetails() const override;

  const PHPickerConfiguration& configuration() const { return configuration_; }
  PHPickerViewControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(PHPickerViewControllerDelegate* delegate) { delegate_ = delegate; }
  // See UIImagePickerController::requestedPresentationStyle.
  std::optional<int> requestedPresentationStyle;

  // Whether the configuration's filter shows such an item.
  bool shows(const PHItemProvider& item) const;
  // The person's choice, once: an error (and nothing sent) when already answered,
  // over the selection limit, or holding an item the filter hides.
  Expected<void> finishPicking(std::vector<PHPickerResult> results);
  bool answered() const { return answered_; }

 private:
  PHPickerConfiguration configuration_;
  PHPickerViewControllerDelegate* delegate_ = nullptr;
  bool answered_ = false;
};

}  // namespace zol
