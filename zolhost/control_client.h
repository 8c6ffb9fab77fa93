#pragma once
// The client end of a host's control socket, for `zolhost control`: finds the host of
// an application on a device and exchanges lines with it. Blocking; one thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/expected.h"
#include "platform/foundation/file_descriptor.h"

namespace zol {

// Error code (domain "zolhost") of connect() when no host answers there, or when
// several do and none was named.
inline constexpr long kNoHostThere = 2;

class ControlClient {
 public:
  // Connects to the host of `bundleIdentifier` on the device or, without one, to the
  // only application running there. The error message says what runs there.
  static Expected<ControlClient> connect(const std::filesystem::path& deviceData,
                                         const std::optional<std::string>& bundleIdentifier);
  ControlClient(ControlClient&&) = default;
  ControlClient& operator=(ControlClient&&) = default;

  // Sends one command line (line ends inside it become spaces) and waits for its
  // answer line, returned without the line end. Fails when the host leaves first.
  Expected<std::string> exchange(std::string_view line);

  const std::string& bundleIdentifier() const { return bundleIdentifier_; }

 private:
  ControlClient(fs::FileDescriptor socket, std::string bundleIdentifier)
      : socket_(std::move(socket)), bundleIdentifier_(std::move(bundleIdentifier)) {}

  fs::FileDescriptor socket_;
  std::string bundleIdentifier_;
  std::string received_;
};

}  // namespace zol
