#pragma once
// The camera and microphone rule of `mediaCapturePermissionGrantType`. Pure function.

#include <string>

#include "platform/web/web_types.h"

namespace zol::web {

// `rule` is one of the property's names (anything else prompts); hosts compare as
// exact texts.
PermissionDecision mediaCaptureDecision(const std::string& rule, const std::string& requestingHost,
                                        const std::string& pageHost);

}  // namespace zol::web
