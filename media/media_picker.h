#pragma once
// MediaPicker: the script application's camera and photo-library picker
// (NativeModules.MediaPicker). Registered at load time under its class name.
//
// Operations, each completing its callback (the last argument) exactly once with one
// response dictionary:
//   captureMedia(options, cb)  the camera
//   chooseMedia(options, cb)   the photo library
//   cb({"assets": [record, ...]}) | cb({"didCancel": true})
//     | cb({"errorCode": "permission"}) | cb({"errorCode": "others", "errorMessage"?: text})
// Picked items are written into the container's tmp directory and never deleted here.
// See docs/media-picker.md for the options and records.
//
// Threading: operations run on the runtime's queue for the module and hand the request
// to the main thread, where one PickerSession serves one request at a time.

#include <memory>

#include "media/picker_session.h"
#include "platform/script/native_module.h"

namespace zol::media {

class MediaPicker final : public NativeModule {
 public:
  MediaPicker();
  ~MediaPicker() override;
  MediaPicker(const MediaPicker&) = delete;
  MediaPicker& operator=(const MediaPicker&) = delete;

  std::string moduleName() const override { return "MediaPicker"; }
  const OperationTable& operations() const override { return operations_; }

  void attach(ModuleContext& context) override;
  // Ends the session on the main thread; an open request is dropped.
  void invalidate() override;

 private:
  void start(PickSource source, Invocation& call);

  OperationTable operations_;
  std::shared_ptr<TaskRunner> main_;
  std::shared_ptr<PickerSession> session_;  // used on the main thread only
};

}  // namespace zol::media
