// The device-control command that turns the device's network off and on, as airplane
// mode would: {"cmd": "network", "reachable": false}. Without "reachable" it answers
// the current state.

#include "platform/device_control.h"
#include "platform/network_reachability.h"

namespace zol::messaging {
namespace {

void network(const Value& command, ControlContext& context, ControlReply reply) {
  auto& reachability = context.environment.networkReachability;
  if (!reachability) return reply(controlError("network: this host has no simulated network"));
  if (auto given = command.find("reachable"); given != command.end()) {
    if (!given->is_boolean()) return reply(controlError("network: \"reachable\" must be true or false"));
    reachability->setReachable(given->get<bool>());
  }
  reply(Value{{"reachable", reachability->isReachable()}});
}

}  // namespace

ZOL_REGISTER_CONTROL_COMMAND(deviceNetwork, "network",
                             "{\"reachable\": bool}: turns the device's network off or on (answers the state)", network);

}  // namespace zol::messaging
