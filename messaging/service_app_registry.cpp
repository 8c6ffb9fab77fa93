/*
 * Keeps configured instances in two places: default_ for the default one and named_ for the list
 * that lookups by name and apps() read. Both configure methods take the lock and meet in
 * configureLocked(), which refuses duplicates, creates the instance and lists it once its
 * identifier is valid. Refusals come back as values rather than being thrown.
 */
#include "messaging/service_app_registry.h"

#include <algorithm>

#include "messaging/app_identifier.h"
#include "messaging/service_log_level.h"
#include "platform/foundation/character_set.h"

namespace zol::messaging {
namespace {

constexpr std::string_view kLogCategory = "ServiceApps";

Unexpected<ServiceException> failure(std::string_view reason) {
  return Unexpected<ServiceException>{ServiceException{std::string(kRegistryExceptionName), std::string(reason)}};
}

}  // namespace

std::string registry_messages::alreadyConfigured(std::string_view name) {
  return "App named " + std::string(name) + " has already been configured.";
}

// The instance is created on the first call; C++ makes that initialization happen once even when
// threads race.
ServiceAppRegistry& ServiceAppRegistry::shared() {
  static ServiceAppRegistry registry;
  return registry;
}

ServiceAppRegistry::ConfigureResult ServiceAppRegistry::configureDefault(const ServiceOptions& options,
                                                                         const Context& context) {
  std::lock_guard lock(mutex_);
  return configureLocked(std::string(kDefaultAppInternalName), true, options, context);
}

ServiceAppRegistry::ConfigureResult ServiceAppRegistry::configureNamed(const std::string& name,
                                                                       const ServiceOptions& options,
                                                                       const Context& context) {
  // The name checks read no shared state, so they run before the lock is taken.
  if (name.empty()) return failure(registry_messages::kEmptyName);
  if (!characters::onlyAlphanumericsOr(name, "-_")) return failure(registry_messages::kBadName);
  std::lock_guard lock(mutex_);
  return configureLocked(name, false, options, context);
}

// The caller must hold mutex_. It is not recursive, so calling defaultApp(), app() or another
// locking method from here would deadlock.
ServiceAppRegistry::ConfigureResult ServiceAppRegistry::configureLocked(const std::string& name, bool isDefault,
                                                                        const ServiceOptions& options,
                                                                        const Context& context) {
  std::shared_ptr<ServiceApp> existing = isDefault ? default_ : nullptr;
  if (!isDefault) {
    auto found = std::find_if(named_.begin(), named_.end(), [&](const auto& app) { return app->name() == name; });
    if (found != named_.end()) existing = *found;
  }
  if (existing) {
    if (context.inApplicationExtension) {
      // The caller gets the instance that already exists; no new one is made and the list stays
      // unchanged.
      if (existing->options().equals(options, context.info)) return existing;
      return failure(registry_messages::alreadyConfigured(existing->scriptName()));
    }
    return failure(isDefault ? std::string(registry_messages::kDefaultConfigured)
                             : registry_messages::alreadyConfigured(name));
  }

  auto app = std::make_shared<ServiceApp>(name, options, isDefault);
  if (isDefault) default_ = app;
  // A missing identifier is checked as empty text, so both cases take the same path.
  if (!isValidAppIdentifier(app->options().text(option_keys::kAppId).value_or(""))) {
    service_log::write(ServiceLogLevel::Error, kLogCategory, registry_messages::kBadAppId);
    return failure(registry_messages::kBadAppId);
  }
  // Inserting at the front keeps the default first even when it is configured late: with "a" and
  // "b" listed, the order becomes default, "a", "b".
  if (isDefault)
    named_.insert(named_.begin(), app);
  else
    named_.push_back(app);
  return app;
}

std::shared_ptr<ServiceApp> ServiceAppRegistry::defaultApp() const {
  std::lock_guard lock(mutex_);
  if (!default_) service_log::write(ServiceLogLevel::Notice, kLogCategory, "The default app has not been configured yet.");
  return default_;
}

// Searches the list only, so a default instance whose identifier was refused is returned by
// defaultApp() but not found here.
std::shared_ptr<ServiceApp> ServiceAppRegistry::app(std::string_view name) const {
  std::lock_guard lock(mutex_);
  for (const auto& app : named_)
    if (app->name() == name) return app;
  service_log::write(ServiceLogLevel::Notice, kLogCategory, "No app named " + std::string(name) + " is configured.");
  return nullptr;
}

std::vector<std::shared_ptr<ServiceApp>> ServiceAppRegistry::apps() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can walk it without the lock while instances are added or removed.
  return named_;
}

bool ServiceAppRegistry::remove(std::string_view name) {
  std::lock_guard lock(mutex_);
  const bool listed = std::erase_if(named_, [&](const auto& app) { return app->name() == name; }) > 0;
  // Checked apart from the list because default_ can hold an instance that was never listed.
  // Whoever still has a shared pointer to a removed instance keeps it alive.
  const bool wasDefault = default_ && default_->name() == name;
  if (wasDefault) default_.reset();
  return listed || wasDefault;
}

void ServiceAppRegistry::clear() {
  std::lock_guard lock(mutex_);
  default_.reset();
  named_.clear();
}

}  // namespace zol::messaging
