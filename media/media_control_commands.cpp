// Device-control commands through which a person uses the photo library, the photo
// picker and the camera: adding a photo to the library, choosing, capturing,
// cancelling, swiping a picker away and answering the photo-access prompt.

#include <optional>
#include <string>
#include <system_error>

#include "media/item_providers.h"
#include "platform/date_formatter.h"
#include "platform/device_control.h"
#include "platform/file_types.h"
#include "platform/foundation/crypto.h"
#include "platform/foundation/file_system.h"
#include "platform/imaging.h"
#include "platform/photos.h"
#include "platform/uikit/ph_picker_view_controller.h"
#include "platform/uikit/ui_application.h"
#include "platform/uikit/ui_image_picker_controller.h"
#include "platform/uikit/ui_presentation_controller.h"
#include "platform/uikit/ui_window.h"
#include "platform/video.h"

namespace zol::media {
namespace {

// Finds the picker a command can act on: the topmost presented controller, if it has the wanted
// class. One that is already answered or still animating in or out counts as not showing, so a
// command cannot answer it twice or in the middle of a transition. The result is a bare pointer,
// null when there is none.
template <typename Picker>
Picker* shownPicker(ControlContext& context) {
  auto window = context.application.delegate().window();
  auto* picker = dynamic_cast<Picker*>(window ? window->topPresentedViewController() : nullptr);
  if (!picker || picker->answered() || picker->isBeingPresented() || picker->isBeingDismissed()) return nullptr;
  return picker;
}

// Counts just a boolean true: 1, "true" and an absent key all give false.
bool flagSet(const Value& command, const char* key) {
  auto found = command.find(key);
  return found != command.end() && found->is_boolean() && found->get<bool>();
}

// A person's own file, named by its absolute path.
Expected<std::filesystem::path> personsFile(const std::string& cmd, const Value& field) {
  // A missing "path" arrives here as a null Value and is refused by the same test as an empty
  // text.
  if (!field.is_string() || field.get<std::string>().empty())
    return controlError(cmd + ": \"path\" must be an absolute file path");
  std::filesystem::path path(field.get<std::string>());
  if (!path.is_absolute()) return controlError(cmd + ": \"" + path.string() + "\" is not an absolute path");
  if (!fs::exists(path) || fs::isDirectory(path)) return controlError(cmd + ": no file at " + path.string());
  return path;
}

std::string extensionOf(const std::filesystem::path& file) {
  auto extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  return extension;
}

// Checks both fields before anything is added, so a bad path or date leaves the library as it was.
void addMedia(const Value& command, ControlContext& context, ControlReply reply) {
  auto path = personsFile("addMedia", command.value("path", Value()));
  if (!path) return reply(unexpected(path.error()));
  std::optional<std::chrono::system_clock::time_point> created;
  // An absent "created" leaves the time empty for addAsset; a key that is present but not a text,
  // null included, is an error.
  if (auto found = command.find("created"); found != command.end()) {
    auto parsed = found->is_string() ? dates::parseIso8601(found->get<std::string>())
                                     : unexpected(Error::make("date", 1, "\"created\" must be a text"));
    if (!parsed) return reply(controlError("addMedia: " + parsed.error().message));
    created = *parsed;
  }
  auto asset = PhotoLibrary::shared(context.environment)->addAsset(*path, created);
  if (!asset) return reply(controlError("addMedia: " + asset.error().message));
  reply(Value{{"id", asset->localIdentifier}});
}

// Turns one entry of "items" into a picker result. An absolute path is a person's file; any other
// text is looked up as a library identifier. Both become file providers, so whoever receives the
// results loads them the same way.
Expected<PHPickerResult> pickerResult(const Value& item, std::size_t position, const PHPickerViewController& picker,
                                      ControlContext& context) {
  Environment& environment = context.environment;
  // Positions start at 0 but the messages count from 1: index 0 is reported as "item 1".
  std::string where = "pickMedia: item " + std::to_string(position + 1);
  if (!item.is_string() || item.get<std::string>().empty())
    return controlError(where + " must be a local identifier or an absolute path");
  const std::string& text = item.get_ref<const std::string&>();
  auto tmp = environment.container.temporaryDirectory();
  auto workers = environment.dispatch.globalQueue();
  PHPickerResult result;
  if (std::filesystem::path(text).is_absolute()) {
    if (!fs::exists(text) || fs::isDirectory(text)) return controlError(where + ": no file at " + text);
    // A file from outside the library has no identifier, so assetIdentifier stays unset even for a
    // picker bound to the library.
    result.itemProvider = makeFileItemProvider(text, std::filesystem::path(text).filename().string(), tmp, workers);
  } else {
    auto asset = PhotoLibrary::shared(environment)->assetWithLocalIdentifier(text);
    if (!asset) return controlError(where + ": the library has no item \"" + text + "\"");
    result.itemProvider = makeFileItemProvider(asset->file, asset->originalFilename, tmp, workers);
    // Only a picker bound to the library tells which library item a result is.
    if (picker.configuration().photoLibrary) result.assetIdentifier = asset->localIdentifier;
  }
  return result;
}

// Looks for "dismiss" first, then "cancel", then "items", so with several given the earlier one
// wins. Cancel goes through finishPicking with an empty list, which PickerSession reads as a
// cancelled pick, and the reply is then "picked": 0.
void pickMedia(const Value& command, ControlContext& context, ControlReply reply) {
  auto* picker = shownPicker<PHPickerViewController>(context);
  if (!picker) return reply(controlError("pickMedia: no photo picker is showing"));
  // shownPicker gives a bare pointer; this reference keeps the picker alive to the end of the
  // command, even if answering or dismissing it makes others let go.
  auto keep = picker->shared_from_this();
  if (flagSet(command, "dismiss")) {
    if (!picker->presentationController()->isSheet())
      return reply(controlError("pickMedia: the picker is not shown as a sheet, so it cannot be swiped away"));
    if (!picker->presentationController()->dismissByUser())
      return reply(controlError("pickMedia: the picker cannot be swiped away"));
    return reply(Value{{"dismissed", true}});
  }
  std::vector<PHPickerResult> results;
  if (!flagSet(command, "cancel")) {
    auto items = command.find("items");
    if (items == command.end() || !items->is_array() || items->empty())
      return reply(controlError("pickMedia: give \"items\" (a non-empty list), \"cancel\": true or \"dismiss\": true"));
    // The whole list is resolved before the picker is answered, so one bad entry fails the command
    // and leaves the picker open for another try.
    for (std::size_t i = 0; i < items->size(); ++i) {
      auto result = pickerResult((*items)[i], i, *picker, context);
      if (!result) return reply(unexpected(result.error()));
      results.push_back(std::move(*result));
    }
  }
  std::size_t count = results.size();
  auto finished = picker->finishPicking(std::move(results));
  if (!finished) return reply(controlError("pickMedia: " + finished.error().message));
  reply(Value{{"picked", count}});
}

// Builds what the camera would hand to its delegate. The extension decides the branch: a movie
// type goes over as the URL of a copy, anything else as image bytes that must decode. Both
// branches first check that the camera allows their kind.
Expected<UIImagePickerMediaInfo> capture(const std::filesystem::path& file, const UIImagePickerController& camera,
                                         ControlContext& context) {
  std::string type = FileTypeRegistry::system().typeIdentifierForExtension(extensionOf(file));
  UIImagePickerMediaInfo info;
  if (FileTypeRegistry::typeIdentifierIsMovie(type)) {
    if (!camera.allowsMediaType(kUTTypeMovie)) return controlError("captureMedia: the camera takes photos only");
    auto movie = video::readMovieInfo(file);
    if (!movie) return controlError("captureMedia: " + movie.error().message);
    // A video exactly as long as the limit passes: with a limit of 60, 60.0 s is taken and 60.1 s
    // refused.
    if (movie->durationSeconds > camera.videoMaximumDuration) {
      return controlError("captureMedia: the video is longer than the camera's limit of " +
                          Value(camera.videoMaximumDuration).dump() + " s");
    }
    // The camera records into the application's tmp directory, as on a phone.
    auto directory = context.environment.container.temporaryDirectory();
    auto recorded = directory / (crypto::uuidString() + "." + extensionOf(file));
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    // This call sets the error code afresh, so the single check below is enough: if the directory
    // could not be made, the copy fails too.
    std::filesystem::copy_file(file, recorded, error);
    if (error) return controlError("captureMedia: cannot record " + file.string() + ": " + error.message());
    info.mediaType = kUTTypeMovie;
    info.mediaURL = recorded;
    return info;
  }
  if (!camera.allowsMediaType(kUTTypeImage)) return controlError("captureMedia: the camera takes videos only");
  auto bytes = fs::readFile(file);
  if (!bytes) return controlError("captureMedia: cannot read " + file.string());
  // Decoding is just a check here; the delegate gets the file's bytes unchanged and decodes them
  // itself.
  if (auto image = Image::decode(*bytes); !image)
    return controlError("captureMedia: " + file.string() + " is neither a photo nor a video");
  info.mediaType = kUTTypeImage;
  info.originalImage = std::move(*bytes);
  return info;
}

void captureMedia(const Value& command, ControlContext& context, ControlReply reply) {
  auto* camera = shownPicker<UIImagePickerController>(context);
  // The same class can be set to sources other than the camera, so its type alone does not prove
  // that a camera is showing.
  if (!camera || camera->sourceType != UIImagePickerControllerSourceType::Camera)
    return reply(controlError("captureMedia: no camera is showing"));
  auto keep = camera->shared_from_this();
  if (flagSet(command, "cancel")) {
    camera->cancel();
    return reply(Value{{"cancelled", true}});
  }
  auto path = personsFile("captureMedia", command.value("path", Value()));
  if (!path) return reply(unexpected(path.error()));
  auto info = capture(*path, *camera, context);
  if (!info) return reply(unexpected(info.error()));
  // Read before info is moved into finishPicking.
  std::string kind = info->mediaType == kUTTypeMovie ? "video" : "photo";
  camera->finishPicking(std::move(*info));
  reply(Value{{"captured", kind}});
}

void photoPermission(const Value& command, ControlContext& context, ControlReply reply) {
  auto name = command.value("status", Value());
  auto status = name.is_string() ? authorizationStatusFromName(name.get<std::string>()) : std::nullopt;
  // NotDetermined is the state before an answer, so it is refused like an unknown name or a
  // missing key.
  if (!status || *status == PHAuthorizationStatus::NotDetermined) {
    return reply(controlError(
        "photoPermission: \"status\" must be \"authorized\", \"denied\", \"restricted\" or \"limited\""));
  }
  auto library = PhotoLibrary::shared(context.environment);
  // Read before answering, so the reply tells whether a request was waiting when the command came.
  bool answered = library->authorizationRequestPending();
  library->answerAuthorization(*status);
  reply(Value{{"status", authorizationStatusName(*status)}, {"answeredRequest", answered}});
}

}  // namespace

// The command names here also open the error messages in the functions above, so a renamed command
// needs both changed.
ZOL_REGISTER_CONTROL_COMMAND(mediaAdd, "addMedia",
                             "Copies {\"path\": absolute file} into the photo library, created at {\"created\": "
                             "ISO 8601} or the file's time; answers its {\"id\"}",
                             addMedia);
ZOL_REGISTER_CONTROL_COMMAND(mediaPick, "pickMedia",
                             "Answers the photo picker with {\"items\": [local identifier or absolute path, ...]}, "
                             "or {\"cancel\": true} closes it, {\"dismiss\": true} swipes it away",
                             pickMedia);
ZOL_REGISTER_CONTROL_COMMAND(mediaCapture, "captureMedia",
                             "Answers the camera with {\"path\": absolute photo or video file}, or "
                             "{\"cancel\": true} presses cancel",
                             captureMedia);
ZOL_REGISTER_CONTROL_COMMAND(mediaPhotoPermission, "photoPermission",
                             "Answers the photo-access prompt, or sets the access, with {\"status\": "
                             "\"authorized\"|\"denied\"|\"restricted\"|\"limited\"}",
                             photoPermission);

}  // namespace zol::media
