/*
 * Bridges the script module to PickerSession. Both operations share one start, which takes the
 * callback and parses the options on the calling queue, then posts the request to the main queue.
 * attach must come first, since it sets up the session and that queue.
 */
#include "media/media_picker.h"

#include "platform/script/class_registry.h"
#include "platform/script/module_context.h"

namespace zol::media {

ZOL_REGISTER_MODULE_CLASS(MediaPicker);

MediaPicker::MediaPicker() {
  std::vector<Parameter> parameters{{"options", ArgumentType::Object, true}, {"callback", ArgumentType::Callback}};
  operations_ = {
      {"captureMedia", parameters, ResultKind::None, [this](Invocation& call) { start(PickSource::Camera, call); }},
      {"chooseMedia", parameters, ResultKind::None, [this](Invocation& call) { start(PickSource::Library, call); }},
  };
}

MediaPicker::~MediaPicker() = default;

void MediaPicker::attach(ModuleContext& context) {
  NativeModule::attach(context);
  main_ = context.environment().dispatch.mainQueue();
  session_ = std::make_shared<PickerSession>(context.environment());
}

void MediaPicker::invalidate() {
  // Before attach there is nothing to release. The move below leaves session_ null, so a later
  // operation gets the "not attached" answer.
  if (!main_) return;
  // The session's pickers and controllers belong to the main thread; let it go there.
  main_->post([session = std::move(session_)] {});
}

void MediaPicker::start(PickSource source, Invocation& call) {
  CompletionCallback callback = call.takeCallback();
  if (!session_) return callback({Value{{"errorCode", "others"}, {"errorMessage", "MediaPicker is not attached"}}});
  auto options = PickerOptions::fromValue(call.argument(0));
  // std::function needs a copyable callable: the callback travels in a shared holder.
  auto holder = std::make_shared<CompletionCallback>(std::move(callback));
  // The task holds its own reference to the session, so it stays valid if session_ is given up
  // before it runs.
  main_->post([session = session_, source, options, holder] {
    session->start(source, options, std::move(*holder));
  });
}

}  // namespace zol::media
