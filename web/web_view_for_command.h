#pragma once
// Finding the web content view a device-control command names by its "tag".

#include "platform/device_control.h"
#include "web/web_content_view.h"

namespace zol::web {

UIWindow* keyWindow(ControlContext& context);
// The view with the command's "tag" that shows a page; an error naming the command
// otherwise.
Expected<WebContentView*> webViewForCommand(const Value& command, ControlContext& context);

}  // namespace zol::web
