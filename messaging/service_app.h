#pragma once
// ServiceApp: one configured client instance. Its options are a locked copy; its name
// never changes. Shared by the registry and whoever looked it up; thread-safe.

#include <memory>
#include <string>
#include <string_view>

#include "messaging/service_options.h"

namespace zol::messaging {

// What the script application calls the default instance.
inline constexpr std::string_view kDefaultAppScriptName = "[DEFAULT]";
// The default instance's own name: the blank keeps every script-given name from matching it.
inline constexpr std::string_view kDefaultAppInternalName = "__ZOL DEFAULT__";

class ServiceApp {
 public:
  ServiceApp(std::string name, ServiceOptions options, bool isDefault)
      : name_(std::move(name)), options_(options.lockedCopy()), isDefault_(isDefault) {}

  const std::string& name() const { return name_; }
  std::string scriptName() const { return isDefault_ ? std::string(kDefaultAppScriptName) : name_; }
  const ServiceOptions& options() const { return options_; }
  bool isDefault() const { return isDefault_; }

 private:
  const std::string name_;
  const ServiceOptions options_;
  const bool isDefault_;
};

}  // namespace zol::messaging
