/*
 * Keeps a photo library in a directory, where an asset is a media file plus a JSON record that
 * names it. The constructor reads the records into a list in memory; additions from a file or from
 * bytes both go through store, which writes the media file, then the record, then the list entry.
 * mutex_ guards that list. Authorization requests are answered through the main queue, either
 * straight away or once answerAuthorization supplies a decision.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <system_error>

#include "platform/file_types.h"
#include "platform/foundation/crypto.h"
#include "platform/foundation/file_system.h"
#include "platform/log.h"
#include "platform/photos.h"

namespace zol {
namespace {

constexpr std::string_view kLogCategory = "PhotoLibrary";
constexpr const char* kLibraryDirectoryName = "PhotoLibrary";

// Serves the lookups in both directions, so a status added here is known to both.
constexpr std::array<std::pair<PHAuthorizationStatus, std::string_view>, 5> kStatusNames{{
    {PHAuthorizationStatus::NotDetermined, "notDetermined"},
    {PHAuthorizationStatus::Restricted, "restricted"},
    {PHAuthorizationStatus::Denied, "denied"},
    {PHAuthorizationStatus::Authorized, "authorized"},
    {PHAuthorizationStatus::Limited, "limited"},
}};

using SystemClock = std::chrono::system_clock;

Unexpected<Error> libraryError(std::string message) { return unexpected(Error::make("photos", 1, std::move(message))); }

// Only short alphanumeric extensions name library files.
std::string safeExtension(std::string_view extension) {
  // ".JPG" becomes "jpg", while "tar.gz" gives an empty result because of its inner dot. Callers
  // treat empty as a refusal.
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  if (extension.empty() || extension.size() > 8) return {};
  std::string lower;
  for (unsigned char c : extension) {
    if (!std::isalnum(c)) return {};
    lower.push_back(static_cast<char>(std::tolower(c)));
  }
  return lower;
}

// Audio and unknown extensions give no value, which makes store reject the file.
std::optional<PHAssetMediaType> mediaTypeForExtension(std::string_view extension) {
  auto identifier = FileTypeRegistry::system().typeIdentifierForExtension(extension);
  if (FileTypeRegistry::typeIdentifierIsImage(identifier)) return PHAssetMediaType::Image;
  if (FileTypeRegistry::typeIdentifierIsMovie(identifier)) return PHAssetMediaType::Video;
  return std::nullopt;
}

double secondsSinceEpoch(SystemClock::time_point time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// A double near 1.7 billion seconds has steps of about 0.24 microseconds, so a date read back from
// a record can differ slightly from the one first stored.
SystemClock::time_point fromSeconds(double seconds) {
  return SystemClock::time_point(std::chrono::duration_cast<SystemClock::duration>(std::chrono::duration<double>(seconds)));
}

SystemClock::time_point modificationTime(const std::filesystem::path& file) {
  auto modified = fs::modificationDate(file);
  // A file whose date cannot be read counts as created now. The file clock may have another epoch
  // than the system clock, hence the conversion below.
  if (!modified) return SystemClock::now();
  return std::chrono::file_clock::to_sys(*modified);
}

}  // namespace

std::string_view authorizationStatusName(PHAuthorizationStatus status) {
  for (const auto& [value, name] : kStatusNames) {
    if (value == status) return name;
  }
  return "notDetermined";
}

std::optional<PHAuthorizationStatus> authorizationStatusFromName(std::string_view name) {
  for (const auto& [value, text] : kStatusNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

// Hands out one library per device data directory. The lock is held during construction, so two
// threads cannot build separate libraries over the same files. The configured authorization
// matters only for the call that creates the library.
std::shared_ptr<PhotoLibrary> PhotoLibrary::shared(const Environment& environment) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::shared_ptr<PhotoLibrary>> libraries;
  std::lock_guard lock(mutex);
  // Indexing inserts an empty pointer for a new directory, and assigning through the reference
  // fills that entry.
  auto& library = libraries[environment.deviceDataDirectory];
  if (!library) {
    // An unrecognised status name is treated as not yet determined, so requests will wait for an
    // answer.
    auto status = authorizationStatusFromName(environment.device.photoAuthorization)
                      .value_or(PHAuthorizationStatus::NotDetermined);
    library = std::make_shared<PhotoLibrary>(environment.deviceDataDirectory / kLibraryDirectoryName, status,
                                             environment.dispatch.mainQueue());
  }
  return library;
}

PhotoLibrary::PhotoLibrary(std::filesystem::path directory, PHAuthorizationStatus initialStatus,
                           std::shared_ptr<TaskRunner> mainQueue)
    : directory_(std::move(directory)), mainQueue_(std::move(mainQueue)), status_(initialStatus) {
  // Runs last because it reads directory_, which the initialiser list has set by then.
  loadIndex();
}

PHAuthorizationStatus PhotoLibrary::authorizationStatus() const { return status_; }

// While the status is undetermined the handler is only stored. Otherwise it is posted with the
// status copied at this moment, so a later change does not alter what it receives.
void PhotoLibrary::requestAuthorization(std::function<void(PHAuthorizationStatus)> handler) {
  if (status_ == PHAuthorizationStatus::NotDetermined) {
    waiting_.push_back(std::move(handler));
    return;
  }
  mainQueue_->post([handler = std::move(handler), status = status_] { handler(status); });
}

bool PhotoLibrary::authorizationRequestPending() const { return !waiting_.empty(); }

// Answers every waiting handler once. The status is set first, so a request made after a decision
// no longer joins the queue.
void PhotoLibrary::answerAuthorization(PHAuthorizationStatus status) {
  status_ = status;
  // The list is moved out and cleared, so a second answer does not call the same handlers again.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& handler : waiting) {
    mainQueue_->post([handler = std::move(handler), status] { handler(status); });
  }
}

Expected<PHAsset> PhotoLibrary::addAsset(const std::filesystem::path& source,
                                         std::optional<std::chrono::system_clock::time_point> created) {
  if (!fs::exists(source) || fs::isDirectory(source)) return libraryError("no file at " + source.string());
  return store(source, {}, true, source.filename().string(), created.value_or(modificationTime(source)));
}

Expected<PHAsset> PhotoLibrary::addImageData(std::string_view bytes, std::string_view extension) {
  // If the extension is refused the name ends in a bare dot, as in "IMG_1A2B3C4D.", and store then
  // rejects it as neither photo nor video.
  std::string name = "IMG_" + crypto::uuidString().substr(0, 8) + "." + safeExtension(extension);
  return store({}, bytes, false, std::move(name), SystemClock::now());
}

// fromFile decides which input is used: source is copied when it is true, bytes are written when
// it is false.
Expected<PHAsset> PhotoLibrary::store(const std::filesystem::path& source, std::string_view bytes, bool fromFile,
                                      std::string originalFilename, SystemClock::time_point created) {
  std::string extension = safeExtension(std::filesystem::path(originalFilename).extension().string());
  auto mediaType = mediaTypeForExtension(extension);
  if (extension.empty() || !mediaType) return libraryError(originalFilename + " is not a photo or video");
  ZOL_TRY(fs::createDirectories(directory_));

  std::string uuid = crypto::uuidString();
  PHAsset asset{uuid + "/L0/001", *mediaType, created, originalFilename, directory_ / (uuid + "." + extension)};
  // The content first goes to a name such as "<uuid>.jpg.partial" in the same directory. The
  // rename then makes it appear whole, and an interrupted copy is never taken for an asset because
  // loadIndex looks only at .json files.
  auto partial = asset.file;
  partial += ".partial";
  std::error_code error;
  if (fromFile) {
    std::filesystem::copy_file(source, partial, std::filesystem::copy_options::overwrite_existing, error);
    if (error) return unexpected(Error::posix(error.value(), source.string()));
  } else {
    ZOL_TRY(fs::writeFileAtomically(partial, bytes));
  }
  std::filesystem::rename(partial, asset.file, error);
  if (error) {
    std::filesystem::remove(partial, error);
    return unexpected(Error::posix(EIO, asset.file.string()));
  }
  Value record{{"localIdentifier", asset.localIdentifier},
               {"mediaType", asset.mediaType == PHAssetMediaType::Image ? "image" : "video"},
               {"creationDate", secondsSinceEpoch(created)},
               {"originalFilename", asset.originalFilename},
               {"fileName", asset.file.filename().string()}};
  // The record is what makes the file part of the library: write it last.
  auto written = fs::writeFileAtomically(directory_ / (uuid + ".json"), record.dump(2));
  if (!written) {
    // Without a record the file would never be listed again, so it is removed along with the
    // failed addition.
    std::filesystem::remove(asset.file, error);
    return unexpected(std::move(written).error());
  }
  // The lock covers only the list, not the disk work; fresh UUIDs keep simultaneous additions from
  // sharing file names.
  std::lock_guard lock(mutex_);
  assets_.push_back(asset);
  return asset;
}

// A directory that does not exist yet sets error at once and leaves the list empty; store creates
// it with the first asset.
void PhotoLibrary::loadIndex() {
  std::error_code error;
  std::vector<PHAsset> found;
  for (std::filesystem::directory_iterator entry(directory_, error), end; !error && entry != end;
       entry.increment(error)) {
    const auto& path = entry->path();
    if (path.extension() != ".json") continue;
    auto text = fs::readFile(path);
    // With exceptions switched off, malformed JSON gives a value that is not an object, and the
    // record is skipped below.
    Value record = text ? Value::parse(*text, nullptr, false) : Value();
    // "../a.jpg" is refused since its last component, "a.jpg", differs from the whole text.
    auto fileName = record.is_object() ? record.value("fileName", "") : "";
    // A record names a file beside it, never one elsewhere.
    bool plainName = !fileName.empty() && std::filesystem::path(fileName).filename() == fileName &&
                     fileName != "." && fileName != "..";
    // The order of these tests matters: anything but an object already fails plainName, so value
    // is not called on it, which would throw.
    if (!plainName || !record.value("localIdentifier", Value()).is_string() ||
        !record.value("creationDate", Value()).is_number() || !fs::exists(directory_ / fileName)) {
      log::warning(kLogCategory, "ignoring unreadable record " + path.filename().string());
      continue;
    }
    PHAsset asset;
    asset.localIdentifier = record["localIdentifier"].get<std::string>();
    // A record without a media type counts as an image.
    asset.mediaType = record.value("mediaType", "image") == "video" ? PHAssetMediaType::Video : PHAssetMediaType::Image;
    asset.creationDate = fromSeconds(record["creationDate"].get<double>());
    // Directories in the recorded name are dropped, and a missing name falls back to the library's
    // own file name.
    asset.originalFilename = std::filesystem::path(record.value("originalFilename", fileName)).filename().string();
    asset.file = directory_ / fileName;
    found.push_back(std::move(asset));
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const PHAsset& a, const PHAsset& b) { return a.creationDate < b.creationDate; });
  // The list is built and sorted without the lock and then put in place in one step.
  std::lock_guard lock(mutex_);
  assets_ = std::move(found);
}

// Returns a copy, which stays valid after the lock is released and the list changes.
std::optional<PHAsset> PhotoLibrary::assetWithLocalIdentifier(std::string_view localIdentifier) const {
  std::lock_guard lock(mutex_);
  for (const auto& asset : assets_) {
    if (asset.localIdentifier == localIdentifier) return asset;
  }
  return std::nullopt;
}

std::vector<PHAsset> PhotoLibrary::assets() const {
  std::lock_guard lock(mutex_);
  // New assets are appended whatever their date, so a copy is sorted for each call, oldest first.
  // The stable sort keeps assets with equal dates in list order.
  auto sorted = assets_;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const PHAsset& a, const PHAsset& b) { return a.creationDate < b.creationDate; });
  return sorted;
}

}  // namespace zol
