/*
 * Looks up a peer's base address, giving the same empty result for a missing key, a non-text value
 * or unusable text.
 */
#include "messaging/service_addresses.h"

namespace zol::messaging {

std::optional<std::string> serviceAddress(const DeviceProfile& device, std::string_view key) {
  if (!device.network.is_object()) return std::nullopt;
  auto found = device.network.find(std::string(key));
  if (found == device.network.end() || !found->is_string()) return std::nullopt;
  std::string address = found->get<std::string>();
  while (!address.empty() && address.back() == '/') address.pop_back();
  // Text made only of slashes, such as "//", is empty by now.
  if (address.empty()) return std::nullopt;
  return address;
}

}  // namespace zol::messaging
