/*
 * Publishes two operations to scripts through a table filled in the constructor; navigation
 * answers go on to the process-wide lock table.
 */
#include "web/web_content_module.h"

#include <cmath>
#include <cstdint>

#include "platform/log.h"
#include "platform/script/class_registry.h"
#include "web/navigation_lock_table.h"

namespace zol::web {

ZOL_REGISTER_MODULE_CLASS(WebContentModule);

WebContentModule::WebContentModule() {
  operations_ = {
      {"canUploadFiles", {}, ResultKind::Pending, [](Invocation& call) { call.takePending().resolve(true); }},
      {"answerNavigation",
       {{"allow", ArgumentType::Boolean}, {"lockIdentifier", ArgumentType::Number}},
       ResultKind::None,
       [](Invocation& call) {
         answerNavigation(call.argument(0).get<bool>(), call.argument(1).get<double>());
       }},
  };
}

void WebContentModule::answerNavigation(bool allow, double lockIdentifier) {
  double truncated = std::trunc(lockIdentifier);
  // Checked before the cast, because converting a double outside the int32 range is undefined. 7.9
  // becomes 7, while NaN and infinities take the same warning path as an identifier nobody waits
  // on.
  bool representable = std::isfinite(truncated) && truncated >= INT32_MIN && truncated <= INT32_MAX;
  if (!representable || !NavigationLockTable::shared().answer(static_cast<std::int32_t>(truncated), allow))
    log::warning("WebContentModule", "Lock not found");
}

}  // namespace zol::web
