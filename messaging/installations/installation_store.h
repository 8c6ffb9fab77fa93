#pragma once
// Where installation records live: one per application identifier and instance name,
// optionally in an app group. Reading requires the record's user-defaults flag as well
// as the stored record, so a record left behind by an earlier installation of the
// application (whose defaults went with it) is ignored. Thread-safe.

#include <optional>
#include <string>

#include "messaging/installations/installation_record.h"
#include "messaging/installations/installations_error.h"

namespace zol::messaging {

struct InstallationKey {
  std::string appId;
  std::string appName;
  std::optional<std::string> appGroupId;
};

class InstallationStore {
 public:
  virtual ~InstallationStore() = default;

  // None when nothing valid is stored (or its flag is missing).
  virtual InstallationsResult<std::optional<InstallationRecord>> read(const InstallationKey& key) = 0;
  // Writes the record and its flag.
  virtual InstallationsResult<bool> save(const InstallationRecord& record, const std::optional<std::string>& appGroupId) = 0;
  // Clears the record and its flag; nothing stored is not a failure.
  virtual InstallationsResult<bool> remove(const InstallationKey& key) = 0;
};

}  // namespace zol::messaging
