#pragma once
// The registry of configured client instances, keyed by name, with at most one
// default instance. It enforces the naming and reconfiguration rules and validates the
// application identifier; failures are ServiceExceptions named kRegistryExceptionName
// with the exact reasons below. Thread-safe: one lock guards every change.
//
// The default instance is registered before its identifier is validated, so after a
// failed validation it stays the default (and a second configuration is refused). A
// named instance whose identifier fails is not registered.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/service_app.h"
#include "messaging/service_rejection.h"
#include "platform/expected.h"
#include "platform/value.h"

namespace zol::messaging {

inline constexpr std::string_view kRegistryExceptionName = "com.zol.service.configuration";

namespace registry_messages {
inline constexpr std::string_view kEmptyName = "Name cannot be empty.";
inline constexpr std::string_view kBadName =
    "App name can only contain alphanumeric, hyphen (-), and underscore (_) characters";
inline constexpr std::string_view kDefaultConfigured = "Default app has already been configured.";
inline constexpr std::string_view kBadAppId =
    "Configuration fails. It may be caused by an invalid GOOGLE_APP_ID in GoogleService-Info.plist or set in the "
    "customized options.";
// "App named <name> has already been configured."
std::string alreadyConfigured(std::string_view name);
}  // namespace registry_messages

class ServiceAppRegistry {
 public:
  using ConfigureResult = Expected<std::shared_ptr<ServiceApp>, ServiceException>;

  struct Context {
    // Inside an application extension a repeated configuration with equal options is ignored.
    bool inApplicationExtension = false;
    // The application property list, for comparing analytics settings.
    Value info = Value::object();
  };

  // The registry of the process.
  static ServiceAppRegistry& shared();

  ConfigureResult configureDefault(const ServiceOptions& options, const Context& context);
  ConfigureResult configureNamed(const std::string& name, const ServiceOptions& options, const Context& context);

  std::shared_ptr<ServiceApp> defaultApp() const;
  // A listed instance by internal name (the default under kDefaultAppInternalName).
  std::shared_ptr<ServiceApp> app(std::string_view name) const;
  // The listed instances: those whose identifier passed validation, default first,
  // then the others in configuration order.
  std::vector<std::shared_ptr<ServiceApp>> apps() const;

  // Removes the instance; false when no instance of that name is registered.
  bool remove(std::string_view name);
  // Forgets every instance (tests, and a runtime that starts over).
  void clear();

 private:
  ConfigureResult configureLocked(const std::string& name, bool isDefault, const ServiceOptions& options,
                                  const Context& context);

  mutable std::mutex mutex_;
  std::shared_ptr<ServiceApp> default_;
  std::vector<std::shared_ptr<ServiceApp>> named_;  // listed, default first
};

}  // namespace zol::messaging
