/*
 * Carries a picker request from its options to a single answer. start numbers the request, builds
 * the camera or library picker, asks for photo access if extras are wanted, and presents it; the
 * delegate calls then turn the outcome into records or a cancel. Steps that finish later compare
 * their request number with request_, so work for a replaced request is dropped. Library items are
 * read on workers, which get copies and hand their records back through a Gathering.
 */
#include "media/picker_session.h"

#include <mutex>
#include <optional>

#include "platform/foundation/file_system.h"
#include "platform/log.h"
#include "platform/photos.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_window.h"

namespace zol::media {
namespace {

constexpr std::string_view kLogCategory = "MediaPicker";
constexpr const char* kLivePhotoBundle = "live-photo-bundle";

Value others(std::optional<std::string> message = std::nullopt) {
  Value response{{"errorCode", "others"}};
  if (message) response["errorMessage"] = *message;
  return response;
}

// The slots of one library answer, filled in parallel, each by its own item.
struct Gathering {
  explicit Gathering(std::size_t count) : slots(count) {}
  std::mutex mutex;
  std::vector<std::optional<Value>> slots;
  std::size_t remaining = 0;
};

}  // namespace

PickerSession::PickerSession(Environment& environment)
    : environment_(environment), library_(PhotoLibrary::shared(environment)) {}

// A picker can outlive the session while its delegates still point here, so they are cleared. The
// presentation delegate is cleared just when it is still this session.
PickerSession::~PickerSession() {
  if (auto picker = picker_.lock()) {
    if (auto* camera = dynamic_cast<UIImagePickerController*>(picker.get())) camera->setDelegate(nullptr);
    if (auto* library = dynamic_cast<PHPickerViewController*>(picker.get())) library->setDelegate(nullptr);
    if (picker->presentationController()->delegate() == this) picker->presentationController()->setDelegate(nullptr);
  }
}

AssetContext PickerSession::assetContext() const {
  return AssetContext{environment_.container.temporaryDirectory(), environment_.device.timeZone, library_};
}

void PickerSession::start(PickSource source, PickerOptions options, CompletionCallback callback) {
  std::uint64_t request = ++request_;
  source_ = source;
  answered_ = false;
  if (!callback_.completed()) replaced_.push_back(std::move(callback_));
  callback_ = std::move(callback);
  options_ = options;

  auto picker = source == PickSource::Camera ? makeCamera() : makeLibraryPicker();
  picker->setModalPresentationStyle(options_.presentationStyle);
  picker->presentationController()->setDelegate(this);

  // Both sources need library access just for extras; without them the picker shows with no
  // prompt.
  if (!options_.includeExtra) return present(std::move(picker), request);
  switch (library_->authorizationStatus()) {
    case PHAuthorizationStatus::Authorized:
      return present(std::move(picker), request);
    case PHAuthorizationStatus::NotDetermined: {
      std::weak_ptr<PickerSession> weak = weak_from_this();
      // The prompt may be answered long after this returns: the picker is held so that it survives
      // until then, the session weakly so that the prompt does not keep it alive. Anything but
      // Authorized, Limited included, gets the permission error.
      library_->requestAuthorization([weak, picker, request](PHAuthorizationStatus status) {
        auto self = weak.lock();
        if (!self || self->request_ != request) return;
        if (status == PHAuthorizationStatus::Authorized) return self->present(picker, request);
        self->answer(Value{{"errorCode", "permission"}});
      });
      return;
    }
    default:
      return answer(Value{{"errorCode", "permission"}});
  }
}

// Unspecified kinds and a duration limit of 0 or less leave the controller's own defaults in
// place.
std::shared_ptr<UIViewController> PickerSession::makeCamera() {
  auto camera = std::make_shared<UIImagePickerController>();
  camera->sourceType = UIImagePickerControllerSourceType::Camera;
  switch (options_.mediaType) {
    case MediaKind::Video: camera->mediaTypes = {kUTTypeMovie}; break;
    case MediaKind::Photo: camera->mediaTypes = {kUTTypeImage}; break;
    case MediaKind::Mixed: camera->mediaTypes = {kUTTypeImage, kUTTypeMovie}; break;
    case MediaKind::Unspecified: break;
  }
  if (options_.mediaType == MediaKind::Video || options_.mediaType == MediaKind::Mixed)
    camera->videoQuality = options_.videoQuality;
  if (options_.durationLimit > 0) camera->videoMaximumDuration = options_.durationLimit;
  camera->cameraDevice = options_.cameraDevice;
  camera->requestedPresentationStyle = options_.presentationStyleNumber;
  camera->setDelegate(this);
  return camera;
}

std::shared_ptr<UIViewController> PickerSession::makeLibraryPicker() {
  PHPickerConfiguration configuration;
  // Binding to the library is what lets results carry an asset identifier, by which the extras are
  // looked up.
  configuration.photoLibrary = options_.includeExtraKeyPresent;
  configuration.preferredAssetRepresentationMode = options_.representationMode;
  configuration.selectionLimit = options_.selectionLimit;
  switch (options_.mediaType) {
    case MediaKind::Video: configuration.filter = PHPickerFilter::Videos; break;
    case MediaKind::Photo: configuration.filter = PHPickerFilter::Images; break;
    case MediaKind::Mixed: configuration.filter = PHPickerFilter::ImagesOrVideos; break;
    case MediaKind::Unspecified: break;
  }
  auto picker = std::make_shared<PHPickerViewController>(configuration);
  picker->requestedPresentationStyle = options_.presentationStyleNumber;
  picker->setDelegate(this);
  return picker;
}

void PickerSession::present(std::shared_ptr<UIViewController> picker, std::uint64_t request) {
  if (request != request_) return;
  UIApplication* application = UIApplication::shared();
  auto window = application ? application->delegate().window() : nullptr;
  UIViewController* top = window ? window->topPresentedViewController() : nullptr;
  if (top) top->presentViewController(picker, true);
  // Covers a missing application, window or top controller as well as a refused presentation: in
  // all of these the picker ends up with no presenter.
  if (!picker->presentingViewController()) {
    log::error(kLogCategory, "no view controller can show the picker");
    return answer(others("There is no view controller to show the picker from"));
  }
  picker_ = picker;
}

// Tells a late call from an earlier picker apart; once the current picker is gone the lock gives
// null, which matches nothing.
bool PickerSession::isCurrent(const UIViewController& picker) const { return picker_.lock().get() == &picker; }

void PickerSession::answer(Value response) {
  answered_ = true;
  if (callback_.completed()) return;
  callback_(ValueList{std::move(response)});
}

// The answer waits for the dismissal to end, and the conditions are tested again then, since a new
// request or another answer may have come meanwhile. A picker that is no longer current is just
// closed and its result dropped.
void PickerSession::imagePickerDidFinishPicking(UIImagePickerController& picker, UIImagePickerMediaInfo info) {
  if (!isCurrent(picker)) return picker.dismissViewController(true);
  std::weak_ptr<PickerSession> weak = weak_from_this();
  std::uint64_t request = request_;
  picker.dismissViewController(true, [weak, request, info = std::move(info)]() mutable {
    auto self = weak.lock();
    if (!self || self->request_ != request || self->answered_) return;
    self->answerCameraResult(std::move(info));
  });
}

void PickerSession::answerCameraResult(UIImagePickerMediaInfo info) {
  answered_ = true;
  // A fresh capture has no library item, so a camera record has no "timestamp" or "id".
  std::optional<PHAsset> asset;
  if (info.mediaType == kUTTypeImage) {
    auto& bytes = info.editedImage ? info.editedImage : info.originalImage;
    auto image = bytes ? Image::decode(*bytes) : unexpected(Error::make("image", 1, "no photo"));
    if (!image) return answer(others(image.error().message));
    return answer(Value{{"assets", Value::array({buildImageRecord(*image, std::nullopt, asset, options_,
                                                                   PickSource::Camera, assetContext())})}});
  }
  if (!info.mediaURL) return answer(others("Video asset not found"));
  auto record = buildVideoRecord(*info.mediaURL, asset, options_, PickSource::Camera, assetContext());
  if (!record) return answer(others(record.error().message));
  answer(Value{{"assets", Value::array({std::move(*record)})}});
}

void PickerSession::imagePickerDidCancel(UIImagePickerController& picker) {
  if (!isCurrent(picker)) return picker.dismissViewController(true);
  std::weak_ptr<PickerSession> weak = weak_from_this();
  std::uint64_t request = request_;
  picker.dismissViewController(true, [weak, request] {
    auto self = weak.lock();
    if (!self || self->request_ != request || self->answered_) return;
    self->answer(Value{{"didCancel", true}});
  });
}

// The person has already swiped the picker away, so there is no dismissal to wait for. answered_
// stops this from reporting a cancel after a result has been accepted.
void PickerSession::presentationControllerDidDismiss(UIPresentationController& presentation) {
  if (!isCurrent(presentation.presentedViewController()) || answered_) return;
  answer(Value{{"didCancel", true}});
}

void PickerSession::pickerDidFinishPicking(PHPickerViewController& picker, std::vector<PHPickerResult> results) {
  if (!isCurrent(picker) || answered_) return picker.dismissViewController(true);
  // Set before the records exist, so a swipe or a repeated call during the gathering is ignored.
  // deliver therefore tests the request number and not answered_.
  answered_ = true;
  // The answer waits for the picker to be gone as well, so the script can show
  // another one as soon as it hears back.
  auto pending = std::make_shared<LibraryAnswer>();
  std::weak_ptr<PickerSession> weak = weak_from_this();
  std::uint64_t request = request_;
  // Called from two sides, the finished dismissal and the finished records; the first call finds
  // the other half missing and returns, the second delivers. pending is captured weakly because
  // deliver is stored inside it, and a strong reference would be a cycle that never frees it.
  pending->deliver = [weak, request, pending = std::weak_ptr<LibraryAnswer>(pending)] {
    auto self = weak.lock();
    auto answer = pending.lock();
    if (!self || !answer || self->request_ != request || !answer->dismissed || !answer->response) return;
    self->answer(std::move(*answer->response));
  };
  picker.dismissViewController(true, [pending] {
    pending->dismissed = true;
    pending->deliver();
  });
  if (results.empty()) {
    pending->response = Value{{"didCancel", true}};
    return pending->deliver();
  }
  gatherLibraryResults(std::move(results), pending);
}

// Needs at least one result: with none no worker would run and nothing would answer, so the caller
// deals with the empty list. Items have a slot by their index, so records keep the picked order
// whatever order they finish in.
void PickerSession::gatherLibraryResults(std::vector<PHPickerResult> results, std::shared_ptr<LibraryAnswer> pending) {
  auto gathering = std::make_shared<Gathering>(results.size());
  gathering->remaining = results.size();
  auto main = environment_.dispatch.mainQueue();
  // Must run exactly once for an item. With three items, remaining goes 3, 2, 1, 0, and the call
  // that reaches 0 posts the assembly to the main queue, where the answer is given.
  auto finishItem = [gathering, main, pending](std::size_t index, std::optional<Value> record) {
    std::lock_guard lock(gathering->mutex);
    gathering->slots[index] = std::move(record);
    if (--gathering->remaining > 0) return;
    main->post([gathering, pending] {
      Value assets = Value::array();
      for (auto& slot : gathering->slots) {
        // One failed item fails the whole answer; the records of the others are left out.
        if (!slot) {
          pending->response = others();
          return pending->deliver();
        }
        assets.push_back(std::move(*slot));
      }
      pending->response = Value{{"assets", std::move(assets)}};
      pending->deliver();
    });
  };

  // Copies for the workers: options_ may be replaced by a new start on the main queue while they
  // run.
  const PickerOptions options = options_;
  const AssetContext context = assetContext();
  auto workers = environment_.dispatch.globalQueue();
  for (std::size_t index = 0; index < results.size(); ++index) {
    workers->post([index, result = results[index], options, context, finishItem] {
      std::optional<PHAsset> asset;
      if (options.includeExtra && result.assetIdentifier)
        asset = context.library->assetWithLocalIdentifier(*result.assetIdentifier);
      const PHItemProvider& provider = *result.itemProvider;
      // Images are tested first, so an item that conforms to both kinds is handled as a photo.
      if (provider.hasItemConformingToTypeIdentifier(kUTTypeImage)) {
        const auto& types = provider.registeredTypeIdentifiers();
        std::string type = types.empty() ? "public.jpeg" : types.front();
        // A Live Photo bundle pairs a still with a movie; JPEG is requested instead to get a
        // single image that can be decoded.
        if (type.find(kLivePhotoBundle) != std::string::npos) type = "public.jpeg";
        return provider.loadFileRepresentation(type, [=](Expected<std::filesystem::path> file) {
          // Read inside the handler, because the file is removed when it returns. An error from
          // loading, reading or decoding passes down to the one test below.
          auto bytes = file ? fs::readFile(*file) : unexpected(file.error());
          auto image = bytes ? Image::decode(*bytes) : unexpected(bytes.error());
          if (!image) {
            log::warning(kLogCategory, "could not read a picked photo: " + image.error().describe());
            return finishItem(index, std::nullopt);
          }
          finishItem(index, buildImageRecord(*image, *bytes, asset, options, PickSource::Library, context));
        });
      }
      if (provider.hasItemConformingToTypeIdentifier(kUTTypeMovie)) {
        return provider.loadFileRepresentation(kUTTypeMovie, [=](Expected<std::filesystem::path> file) {
          auto record = file ? buildVideoRecord(*file, asset, options, PickSource::Library, context)
                             : unexpected(file.error());
          if (!record) {
            log::warning(kLogCategory, "could not take over a picked video: " + record.error().describe());
            return finishItem(index, std::nullopt);
          }
          finishItem(index, std::move(*record));
        });
      }
      // Neither kind: the slot stays empty but is still counted, or the answer would never come.
      finishItem(index, std::nullopt);
    });
  }
}

}  // namespace zol::media
