#pragma once
// The background messages the client has seen, kept across runs in one JSON file of
// the application's container, so that a background message delivered again (APNs may
// repeat one) is handled once. Each identifier is kept until its expiry; expired ones
// are dropped when the file is next written. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "platform/dispatch.h"

namespace zol::messaging {

class BackgroundMessageMemory {
 public:
  // The oldest entries go first once the memory holds this many.
  static constexpr std::size_t kCapacity = 1000;

  // `file` lives inside the application's container; its directory is made on write.
  explicit BackgroundMessageMemory(std::filesystem::path file);

  // True when `identifier` is remembered and not expired at `now`. Otherwise remembers
  // it until `expiry`, writes the file and answers false.
  bool rememberUnlessKnown(const std::string& identifier, Date now, Date expiry);

 private:
  void loadLocked();
  void saveLocked(Date now);

  const std::filesystem::path file_;
  std::mutex mutex_;
  bool loaded_ = false;
  std::map<std::string, std::int64_t> expiries_;  // identifier -> seconds since 1970
};

}  // namespace zol::messaging
