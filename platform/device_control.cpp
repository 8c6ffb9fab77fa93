/*
 * Keeps the commands in one process-wide list, created on first use so that registrations made
 * during static initialisation find it ready.
 */
#include "platform/device_control.h"

#include <algorithm>

namespace zol {

ControlCommandRegistry& ControlCommandRegistry::shared() {
  static ControlCommandRegistry registry;
  return registry;
}

bool ControlCommandRegistry::add(ControlCommand command) {
  commands_.push_back(std::move(command));
  return true;
}

const ControlCommand* ControlCommandRegistry::find(std::string_view name) const {
  auto found = std::find_if(commands_.begin(), commands_.end(),
                            [&](const ControlCommand& command) { return command.name == name; });
  // Points into the vector, so a later add may invalidate it.
  return found == commands_.end() ? nullptr : &*found;
}

}  // namespace zol
