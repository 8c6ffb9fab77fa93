#pragma once
// The device's camera and microphone prompts: a page's request that its rule leaves
// to the user waits here until a person answers it (the device-control command
// `mediaCapturePermission`), like the system's permission alert on a phone. One
// queue per process, oldest first. Main thread only.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/expected.h"
#include "platform/value.h"
#include "platform/web/web_delegates.h"

namespace zol::web {

class MediaCapturePrompts {
 public:
  static MediaCapturePrompts& shared();

  // Shows a prompt for `decision`. It goes away unanswered (refusing) once `owner`
  // has expired.
  void ask(std::weak_ptr<bool> owner, std::optional<std::string> host, MediaCaptureType type,
           PermissionDecisionHandler decision);
  // Answers the oldest prompt showing: {"host": the requesting host or null, "kind":
  // "camera", "microphone" or "cameraAndMicrophone", "allowed": allow}; an error when
  // none is showing.
  Expected<Value> answer(bool allow);
  std::size_t showing();

 private:
  struct Prompt {
    std::weak_ptr<bool> owner;
    std::optional<std::string> host;
    MediaCaptureType type;
    PermissionDecisionHandler decision;
  };
  void dropOrphans();

  std::deque<Prompt> prompts_;
};

}  // namespace zol::web
