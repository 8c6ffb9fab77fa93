/*
 * Queues permission requests with their decision handlers until an answer arrives or the owner
 * goes away. Counting and answering both purge expired owners first, so an answer cannot go to a
 * page that has already gone.
 */
#include "web/media_capture_prompts.h"

#include <algorithm>

#include "platform/device_control.h"

namespace zol::web {

namespace {
const char* kindName(MediaCaptureType type) {
  switch (type) {
    case MediaCaptureType::Camera: return "camera";
    case MediaCaptureType::Microphone: return "microphone";
    case MediaCaptureType::CameraAndMicrophone: return "cameraAndMicrophone";
  }
  // Reached only by a value outside the enumeration.
  return "camera";
}
}  // namespace

MediaCapturePrompts& MediaCapturePrompts::shared() {
  // The object is never destroyed, so handlers still waiting at exit are not dropped during static
  // destruction.
  static MediaCapturePrompts* prompts = new MediaCapturePrompts();  // lives until the process ends
  return *prompts;
}

void MediaCapturePrompts::ask(std::weak_ptr<bool> owner, std::optional<std::string> host, MediaCaptureType type,
                              PermissionDecisionHandler decision) {
  prompts_.push_back(Prompt{std::move(owner), std::move(host), type, std::move(decision)});
}

void MediaCapturePrompts::dropOrphans() {
  // Dropping an unanswered decision refuses it.
  std::erase_if(prompts_, [](const Prompt& prompt) { return prompt.owner.expired(); });
}

std::size_t MediaCapturePrompts::showing() {
  dropOrphans();
  return prompts_.size();
}

Expected<Value> MediaCapturePrompts::answer(bool allow) {
  dropOrphans();
  if (prompts_.empty()) return controlError("no camera or microphone request is waiting for an answer");
  // Taken off the queue before its handler runs, so a handler that asks again or counts prompts
  // sees the queue without this one.
  Prompt prompt = std::move(prompts_.front());
  prompts_.pop_front();
  Value result{{"host", prompt.host ? Value(*prompt.host) : Value(nullptr)},
               {"kind", kindName(prompt.type)},
               {"allowed", allow}};
  prompt.decision(allow ? PermissionDecision::Grant : PermissionDecision::Deny);
  return result;
}

}  // namespace zol::web
