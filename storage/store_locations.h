/*
 * Derives each store directory from three given values by joining paths, without touching the
 * disk. The data directory lies under Application Support in a folder named after the bundle
 * identifier, the other stores directly under Documents.
 */
#pragma once
// Where the store's files live in the application's sandbox. Plain data.

#include <filesystem>
#include <string>

namespace zol::storage {

inline constexpr const char* kStoreDirectoryName = "KeyValueStore_V1";
inline constexpr const char* kOldestStoreName = "LegacyStoreA";
inline constexpr const char* kSecondOldestStoreName = "LegacyStoreB_V1";
inline constexpr const char* kManifestFileName = "manifest.json";

struct StoreLocations {
  std::filesystem::path documents;             // the container's Documents
  std::filesystem::path applicationSupport;    // the container's Application Support
  std::string bundleIdentifier;

  std::filesystem::path bundleDirectory() const { return applicationSupport / bundleIdentifier; }
  // With the bundle identifier "com.example.app" this is com.example.app/KeyValueStore_V1 under
  // Application Support.
  std::filesystem::path dataDirectory() const { return bundleDirectory() / kStoreDirectoryName; }
  // Shares its last component with dataDirectory(); only the parent differs.
  std::filesystem::path intermediateDirectory() const { return documents / kStoreDirectoryName; }
  std::filesystem::path oldestDirectory() const { return documents / kOldestStoreName; }
  std::filesystem::path secondOldestDirectory() const { return documents / kSecondOldestStoreName; }
};

}  // namespace zol::storage
