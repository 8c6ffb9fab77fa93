/*
 * Collects hooks in one list and calls each with the environment it is given.
 */
#include "platform/notifications/notification_services_hooks.h"

#include <vector>

namespace zol {
namespace {

// Built on first use, so static initialisers in other files can register in whatever order they
// run.
std::vector<NotificationServicesHook>& hooks() {
  static std::vector<NotificationServicesHook> registered;
  return registered;
}

}  // namespace

bool registerNotificationServicesHook(NotificationServicesHook hook) {
  hooks().push_back(std::move(hook));
  return true;
}

void runNotificationServicesHooks(Environment& environment) {
  for (const auto& hook : hooks()) hook(environment);
}

}  // namespace zol
