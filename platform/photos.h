#pragma once
// The device's photo library (PHPhotoLibrary): photos and videos kept as files in the
// device's data directory, each with its local identifier and creation date in a
// record beside it, and the application's access status.
//
// Layout: <device data>/PhotoLibrary/<UUID>.<ext> and <UUID>.json. File names in the
// library are always made here; a record's original file name is only reported.
//
// Threading: asset methods may be called from any thread. Authorization methods run on
// the main thread; a request's handler runs there exactly once.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/expected.h"

namespace zol {

enum class PHAuthorizationStatus { NotDetermined, Restricted, Denied, Authorized, Limited };

// "notDetermined", "restricted", "denied", "authorized", "limited".
std::string_view authorizationStatusName(PHAuthorizationStatus status);
std::optional<PHAuthorizationStatus> authorizationStatusFromName(std::string_view name);

enum class PHAssetMediaType { Image, Video };

struct PHAsset {
  std::string localIdentifier;  // "<UUID>/L0/001"
  PHAssetMediaType mediaType = PHAssetMediaType::Image;
  std::chrono::system_clock::time_point creationDate;
  std::string originalFilename;  // the name it was added under; never a path
  std::filesystem::path file;    // the library's own copy: read it, never change it
};

class PhotoLibrary {
 public:
  // The library of the environment's device (sharedPhotoLibrary): one instance per
  // device data directory for the life of the process. Its access status starts at
  // the device profile's "photoAuthorization".
  static std::shared_ptr<PhotoLibrary> shared(const Environment& environment);

  PhotoLibrary(std::filesystem::path directory, PHAuthorizationStatus initialStatus,
               std::shared_ptr<TaskRunner> mainQueue);
  PhotoLibrary(const PhotoLibrary&) = delete;
  PhotoLibrary& operator=(const PhotoLibrary&) = delete;

  PHAuthorizationStatus authorizationStatus() const;
  // Not determined: waits until the person answers (answerAuthorization); otherwise
  // posts the current status. A second request while one waits joins it.
  void requestAuthorization(std::function<void(PHAuthorizationStatus)> handler);
  bool authorizationRequestPending() const;
  // The person's answer, or a settings change when nothing waits: sets the status and
  // answers every waiting request.
  void answerAuthorization(PHAuthorizationStatus status);

  // Copies `source` into the library; the creation date defaults to the file's
  // modification time. Fails for anything but a photo or video (by extension).
  Expected<PHAsset> addAsset(const std::filesystem::path& source,
                             std::optional<std::chrono::system_clock::time_point> created = std::nullopt);
  // Saves encoded image bytes (UIImageWriteToSavedPhotosAlbum) under the extension given.
  Expected<PHAsset> addImageData(std::string_view bytes, std::string_view extension);
  std::optional<PHAsset> assetWithLocalIdentifier(std::string_view localIdentifier) const;
  // Oldest first.
  std::vector<PHAsset> assets() const;

  const std::filesystem::path& directory() const { return directory_; }

 private:
  Expected<PHAsset> store(const std::filesystem::path& source, std::string_view bytes, bool fromFile,
                          std::string originalFilename, std::chrono::system_clock::time_point created);
  void loadIndex();

  std::filesystem::path directory_;
  std::shared_ptr<TaskRunner> mainQueue_;
  PHAuthorizationStatus status_;
  std::vector<std::function<void(PHAuthorizationStatus)>> waiting_;
  mutable std::mutex mutex_;  // guards assets_
  std::vector<PHAsset> assets_;
};

}  // namespace zol
