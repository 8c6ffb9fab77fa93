#pragma once
// One picker request at a time: shows the camera interface or the photo picker, hears
// the person's answer and completes the request's callback exactly once with the
// response dictionary. Starting a request while one is open replaces its callback and
// options; the replaced callback is never invoked (it is kept, unanswered, until the
// session ends).
//
// Threading: every method runs on the main thread. Library items are loaded and
// converted on the shared background workers; the answer is sent from the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "media/asset_records.h"
#include "media/picker_options.h"
#include "platform/environment.h"
#include "platform/script/completion.h"
#include "platform/uikit/ph_picker_view_controller.h"
#include "platform/uikit/ui_image_picker_controller.h"
#include "platform/uikit/ui_presentation_controller.h"

namespace zol::media {

// A library answer waits for the items and for the picker's dismissal. Main thread.
struct LibraryAnswer {
  bool dismissed = false;
  std::optional<Value> response;
  std::function<void()> deliver;  // answers once both are there
};

class PickerSession final : public std::enable_shared_from_this<PickerSession>,
                            public UIImagePickerControllerDelegate,
                            public PHPickerViewControllerDelegate,
                            public UIAdaptivePresentationControllerDelegate {
 public:
  explicit PickerSession(Environment& environment);
  ~PickerSession() override;
  PickerSession(const PickerSession&) = delete;
  PickerSession& operator=(const PickerSession&) = delete;

  void start(PickSource source, PickerOptions options, CompletionCallback callback);

  void imagePickerDidFinishPicking(UIImagePickerController& picker, UIImagePickerMediaInfo info) override;
  void imagePickerDidCancel(UIImagePickerController& picker) override;
  void pickerDidFinishPicking(PHPickerViewController& picker, std::vector<PHPickerResult> results) override;
  void presentationControllerDidDismiss(UIPresentationController& presentation) override;

 private:
  std::shared_ptr<UIViewController> makeCamera();
  std::shared_ptr<UIViewController> makeLibraryPicker();
  void present(std::shared_ptr<UIViewController> picker, std::uint64_t request);
  bool isCurrent(const UIViewController& picker) const;
  void answer(Value response);
  void answerCameraResult(UIImagePickerMediaInfo info);
  void gatherLibraryResults(std::vector<PHPickerResult> results, std::shared_ptr<LibraryAnswer> pending);
  AssetContext assetContext() const;

  Environment& environment_;
  std::shared_ptr<PhotoLibrary> library_;
  std::uint64_t request_ = 0;  // counts requests, so late answers of a replaced one are dropped
  PickSource source_ = PickSource::Library;
  bool answered_ = true;
  PickerOptions options_;
  CompletionCallback callback_;
  std::vector<CompletionCallback> replaced_;
  std::weak_ptr<UIViewController> picker_;
};

}  // namespace zol::media
