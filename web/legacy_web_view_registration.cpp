/*
 * Registers the view class with its properties and command names during static initialization, and
 * carries a command from any tag to the view's handleCommand through the main queue.
 */
#include "web/legacy_web_view_registration.h"

#include <string>

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "web/web_content_properties.h"
#include "web/web_content_view.h"

namespace zol::web {

namespace {
// The variable exists for the side effect of its initializer.
[[maybe_unused]] const bool registered = ClassRegistry::shared().registerViewRegistration(
    {"WebContentView", "WebContentView", legacyExportedProperties(),
     {"refreshPage", "stepBack", "stepForward", "haltLoading", "takeFocus", "sendPageMessage", "evaluateScript",
      "purgeCache"}});
}  // namespace

void runTagCommand(ComponentContext& context, int tag, std::string_view command, ValueList arguments) {
  // The command text is copied because the caller's view of it may be gone when the task runs. The
  // context is captured by reference, so it must outlive the queued task.
  context.environment().dispatch.mainQueue()->post([&context, tag, command = std::string(command),
                                                    arguments = std::move(arguments)] {
    ComponentView* component = context.componentForTag(tag);
    auto* webView = dynamic_cast<WebContentView*>(component);
    // The cast gives null both for an unknown tag and for another kind of view; the message below
    // tells the two apart.
    if (!webView) {
      std::string found = component ? component->view().className() : "nothing";
      log::error("WebContentView", "Invalid view returned from registry, expecting WebContentView, got: " + found +
                                       " (tag " + std::to_string(tag) + ")");
      return;
    }
    webView->handleCommand(command, arguments);
  });
}

}  // namespace zol::web
