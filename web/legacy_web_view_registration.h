#pragma once
// The older-style registration of WebContentView: its exported properties and the
// eight tag-addressed commands.

#include <string_view>

#include "platform/script/component_view.h"
#include "platform/value.h"

namespace zol::web {

// Queues `command` for view `tag` on the main queue. There the view is looked up by
// tag; anything but a web content view logs an error and nothing else happens.
// `arguments` start after the tag.
void runTagCommand(ComponentContext& context, int tag, std::string_view command, ValueList arguments);

}  // namespace zol::web
