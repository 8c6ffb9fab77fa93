#pragma once
// The camera and microphone rule of `mediaCapturePermissionGrantType`. Pure function.

#include <optional>
#include <string>

#include "platform/web/web_types.h"

namespace zol::web {

// `rule` is one of the property's names (anything else prompts); hosts compare as
// exact texts, and a requester whose host is unknown is another host.
PermissionDecision mediaCaptureDecision(const std::string& rule, const std::optional<std::string>& requestingHost,
                                        const std::string& pageHost);

}  // namespace zol::web
