// The MediaPicker module with a person acting through device control: the pickers it
// shows, their answers in order, cancelling, swiping away, photo access and the
// replaced-callback rule.

#include <gtest/gtest.h>

#include "media/media_picker.h"
#include "platform/foundation/file_system.h"
#include "platform/testing/control_harness.h"
#include "platform/testing/media_fixtures.h"
#include "platform/testing/recording_contexts.h"
#include "platform/testing/test_environment.h"
#include "platform/uikit/ca_display_link.h"
#include "platform/uikit/ph_picker_view_controller.h"
#include "platform/uikit/ui_image_picker_controller.h"
#include "platform/uikit/ui_window.h"

namespace zol::media {
namespace {

using testing::makeGif;
using testing::makeJpeg;
using testing::makeMovie;
using testing::makePng;
using testing::writeBytes;

// Fixture that plays both sides of a picker request. A test starts an operation with call(), acts
// as the person through control(), then looks at what is on screen and in responses_. Both helpers
// run the environment's clock forward, so presentations and answers have normally landed when they
// return. Each call has its own slot in responses_, and answers_ counts callbacks, which exposes a
// request answered twice or not at all.
class PickerFlowTest : public ::testing::Test {
 protected:
  PickerFlowTest() {
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    module_.attach(context_);
  }
  ~PickerFlowTest() override {
    // Invalidate and drain while all the members still exist, so that queued work which refers to
    // the module or the responses does not run after they are gone.
    module_.invalidate();
    env_.dispatch().drain();
  }

  // Calls `operation` with `options`; the answers land in `responses`.
  void call(const std::string& operation, Value options) {
    for (const auto& entry : module_.operations()) {
      if (entry.name != operation) continue;
      // The callback keeps an index, not a reference, because later calls grow the vector and may
      // move its elements. A slot that is still null means the request has not been answered.
      std::size_t slot = responses_.size();
      responses_.push_back(nullptr);
      CompletionCallback callback([this, slot](ValueList arguments) {
        ASSERT_EQ(arguments.size(), 1u);
        responses_[slot] = arguments[0];
        ++answers_;
      });
      std::vector<CompletionCallback> callbacks;
      callbacks.push_back(std::move(callback));
      Invocation invocation(ValueList{std::move(options), nullptr}, std::move(callbacks), PendingResult());
      entry.run(invocation);
      settle();
      return;
    }
    FAIL() << "no operation " << operation;
  }
  // Draining runs the work that is already queued; the sixty frame steps then let display link
  // animations, such as a picker sliding in or out, reach their end.
  void settle() {
    env_.dispatch().drain();
    for (int i = 0; i < 60; ++i) env_.dispatch().advance(CADisplayLink::kFrameInterval);
  }
  // Settles after a refused command too, so a test always inspects a finished state.
  Expected<Value> control(Value command) {
    auto answer = harness_.send(command);
    settle();
    return answer;
  }
  UIViewController* shown() const { return window_->topPresentedViewController(); }
  std::string addToLibrary(const std::string& name, const std::string& bytes, const char* created) {
    auto file = env_.root() / name;
    writeBytes(file, bytes);
    auto answer = control({{"cmd", "addMedia"}, {"path", file.string()}, {"created", created}});
    EXPECT_TRUE(answer) << answer.error().message;
    return answer ? (*answer)["id"].get<std::string>() : std::string();
  }
  std::filesystem::path tmp() const { return env_.container().temporaryDirectory(); }

  // The environment comes first because the harness and the context are built from it, and members
  // are destroyed in reverse order. The harness also needs window_ to exist before it.
  TestEnvironment env_;
  std::shared_ptr<UIWindow> window_ = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
  std::shared_ptr<UIViewController> root_ = std::make_shared<UIViewController>();
  ControlHarness harness_{env_.environment(), window_, [this] { env_.dispatch().drain(); }};
  RecordingModuleContext context_{env_.environment()};
  MediaPicker module_;
  std::vector<Value> responses_;
  int answers_ = 0;
};

TEST_F(PickerFlowTest, checksThreeLibraryItemsComeBackInThePickersOrderWithTheirRecords) {
  // Pins the zone so that the expected timestamp can end in +0000 on any machine.
  env_.device().timeZone = "UTC";
  std::string photo = addToLibrary("IMG_1.JPG", makeJpeg(4000, 3000), "2024-05-01T10:00:00Z");
  auto movie = env_.root() / "trip.mov";
  makeMovie(movie, 64, 48, 1);
  auto movieId = control({{"cmd", "addMedia"}, {"path", movie.string()}, {"created", "2024-05-03T08:30:00Z"}});
  ASSERT_TRUE(movieId);
  auto png = env_.root() / "own.png";
  writeBytes(png, makePng(40, 30));

  // Asking for the extra fields makes the module seek photo access first, so no picker shows until
  // the permission command below.
  call("chooseMedia", {{"selectionLimit", 3}, {"includeExtra", true}, {"maxWidth", 800}, {"maxHeight", 800}});
  EXPECT_EQ(responses_[0], nullptr) << "nothing answers before photo access is decided";
  ASSERT_TRUE(control({{"cmd", "photoPermission"}, {"status", "authorized"}}));
  ASSERT_NE(dynamic_cast<PHPickerViewController*>(shown()), nullptr);
  const Value described = root_->describeTree()["presented"];
  EXPECT_EQ(described["class"], "PHPickerViewController");
  EXPECT_EQ(described["selectionLimit"], 3);
  EXPECT_EQ(described["photoLibrary"], true);
  EXPECT_EQ(described["modalPresentationStyle"], 3);

  // The movie was added after the photo but is picked before it, so the answer must follow the
  // picking order and not the library's. The list mixes library identifiers with a plain path.
  auto picked = control({{"cmd", "pickMedia"}, {"items", {(*movieId)["id"], photo, png.string()}}});
  ASSERT_TRUE(picked) << picked.error().message;
  settle();
  ASSERT_EQ(answers_, 1);
  const Value& assets = responses_[0]["assets"];
  ASSERT_EQ(assets.size(), 3u);
  EXPECT_EQ(assets[0]["fileName"], "trip.mov");
  EXPECT_EQ(assets[0]["type"], "video/quicktime");
  EXPECT_EQ(assets[0]["id"], (*movieId)["id"]);
  EXPECT_EQ(assets[0]["timestamp"], "2024-05-03T08:30:00.000+0000");
  // The 4000x3000 photo must fit 800x800: the smaller ratio, 800/4000 = 0.2, gives 800x600.
  EXPECT_EQ(assets[1]["width"], 800);
  EXPECT_EQ(assets[1]["height"], 600);
  EXPECT_EQ(assets[1]["id"], photo);
  EXPECT_EQ(assets[2]["type"], "image/png");
  EXPECT_FALSE(assets[2].contains("id")) << "a person's own file is no library item";
  EXPECT_EQ(shown(), root_.get()) << "the picker is gone";
  EXPECT_TRUE(std::filesystem::exists(movie)) << "the person's file is never moved";
  EXPECT_TRUE(std::filesystem::exists(tmp() / "trip.mov"));
  // Holds when the directory is missing as well as when it is there but empty.
  EXPECT_FALSE(std::filesystem::exists(tmp() / ".file-representations") &&
               !std::filesystem::is_empty(tmp() / ".file-representations"))
      << "file representations are removed after loading";
}

TEST_F(PickerFlowTest, checksOneUnreadableItemTurnsTheWholeAnswerIntoOthers) {
  auto good = env_.root() / "a.jpg";
  auto broken = env_.root() / "b.jpg";
  auto other = env_.root() / "c.gif";
  writeBytes(good, makeJpeg(20, 20));
  writeBytes(broken, "no picture in here");
  writeBytes(other, makeGif(8, 8));
  // A limit of 0 means no limit, which is why three items are accepted below.
  call("chooseMedia", {{"selectionLimit", 0}});
  ASSERT_TRUE(control({{"cmd", "pickMedia"}, {"items", {good.string(), broken.string(), other.string()}}}));
  settle();
  ASSERT_EQ(answers_, 1);
  // The comparison covers the whole object: the two readable pictures must not come back as a
  // partial list beside the error.
  EXPECT_EQ(responses_[0], (Value{{"errorCode", "others"}}));
}

TEST_F(PickerFlowTest, checksCancelSwipeAndCameraCancelAnswerDidCancel) {
  call("chooseMedia", Value::object());
  // The refusal must leave the picker up, since the cancel that follows needs it.
  EXPECT_FALSE(control({{"cmd", "pickMedia"}, {"dismiss", true}})) << "only a sheet can be swiped away";
  ASSERT_TRUE(control({{"cmd", "pickMedia"}, {"cancel", true}}));
  for (const char* how : {"cancel", "dismiss"}) {
    call("chooseMedia", {{"presentationStyle", "pageSheet"}});
    ASSERT_NE(dynamic_cast<PHPickerViewController*>(shown()), nullptr) << how;
    ASSERT_TRUE(control({{"cmd", "pickMedia"}, {how, true}})) << how;
    EXPECT_EQ(responses_.back(), (Value{{"didCancel", true}})) << how;
    EXPECT_EQ(shown(), root_.get()) << how;
  }
  call("captureMedia", Value::object());
  ASSERT_NE(dynamic_cast<UIImagePickerController*>(shown()), nullptr);
  ASSERT_TRUE(control({{"cmd", "captureMedia"}, {"cancel", true}}));
  EXPECT_EQ(responses_.back(), (Value{{"didCancel", true}}));
  // One cancel in the default style, two answers from the sheet and one from the camera make four.
  EXPECT_EQ(answers_, 4);
  EXPECT_EQ(shown(), root_.get());
}

TEST_F(PickerFlowTest, checksPickerCommandsRefuseWhenNoPickerShowsAndCheckTheirInput) {
  auto file = env_.root() / "a.jpg";
  writeBytes(file, makeJpeg(10, 10));
  EXPECT_FALSE(control({{"cmd", "pickMedia"}, {"items", {file.string()}}}));
  EXPECT_FALSE(control({{"cmd", "captureMedia"}, {"path", file.string()}}));

  call("chooseMedia", {{"mediaType", "video"}, {"selectionLimit", 1}});
  EXPECT_FALSE(control({{"cmd", "pickMedia"}, {"items", {file.string()}}})) << "the filter shows videos only";
  auto movie = env_.root() / "m.mov";
  makeMovie(movie, 16, 16, 0.2);
  // The same movie named twice counts as two items, which exceeds the limit of 1.
  EXPECT_FALSE(control({{"cmd", "pickMedia"}, {"items", {movie.string(), movie.string()}}})) << "over the limit";
  EXPECT_FALSE(control({{"cmd", "pickMedia"}, {"items", {"relative/path.mov"}}}));
  EXPECT_FALSE(control({{"cmd", "pickMedia"}, {"items", {"UNKNOWN/L0/001"}}}));
  EXPECT_FALSE(control({{"cmd", "pickMedia"}, {"items", Value::array()}}));
  EXPECT_FALSE(control({{"cmd", "captureMedia"}, {"path", file.string()}})) << "a photo picker is no camera";
  // None of the refused commands may use up the request: it is still unanswered and its picker
  // still open.
  EXPECT_EQ(answers_, 0);
  EXPECT_NE(dynamic_cast<PHPickerViewController*>(shown()), nullptr) << "bad input loses nothing";
}

struct PermissionCase {
  const char* status;
  bool shows;
};

// Each status runs as its own test with a new environment, so a decision made in one case cannot
// leak into the next.
class PermissionTest : public PickerFlowTest, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(PermissionTest, checksOnlyAuthorisedAccessShowsThePickerWithIncludeExtra) {
  // Access is decided before the call, so the module gets its status without waiting. Limited
  // access counts as a refusal here, just like denied.
  ASSERT_TRUE(control({{"cmd", "photoPermission"}, {"status", GetParam().status}}));
  call("chooseMedia", {{"includeExtra", true}});
  if (GetParam().shows) {
    EXPECT_NE(dynamic_cast<PHPickerViewController*>(shown()), nullptr);
    EXPECT_EQ(answers_, 0);
  } else {
    EXPECT_EQ(shown(), root_.get());
    ASSERT_EQ(answers_, 1);
    EXPECT_EQ(responses_[0], (Value{{"errorCode", "permission"}}));
  }
}

INSTANTIATE_TEST_SUITE_P(Statuses, PermissionTest,
                         ::testing::Values(PermissionCase{"authorized", true}, PermissionCase{"limited", false},
                                           PermissionCase{"denied", false}, PermissionCase{"restricted", false}));

TEST_F(PickerFlowTest, checksAnUndeterminedAccessAskedAndRefusedAnswersPermission) {
  call("captureMedia", {{"includeExtra", true}});
  EXPECT_EQ(shown(), root_.get());
  auto answer = control({{"cmd", "photoPermission"}, {"status", "denied"}});
  ASSERT_TRUE(answer);
  // Tells the sender that a request was waiting and took this status, as opposed to the status
  // merely being set.
  EXPECT_EQ((*answer)["answeredRequest"], true);
  EXPECT_EQ(responses_[0], (Value{{"errorCode", "permission"}}));
  EXPECT_FALSE(control({{"cmd", "photoPermission"}, {"status", "maybe"}}));
}

TEST_F(PickerFlowTest, checksCameraPhotoAndVideoRecords) {
  auto photo = env_.root() / "snap.png";
  writeBytes(photo, makePng(300, 200));
  call("captureMedia", {{"includeExtra", true}, {"quality", 1}});
  ASSERT_TRUE(control({{"cmd", "photoPermission"}, {"status", "authorized"}}));
  auto captured = control({{"cmd", "captureMedia"}, {"path", photo.string()}});
  ASSERT_TRUE(captured) << captured.error().message;
  ASSERT_EQ(answers_, 1);
  const Value& image = responses_[0]["assets"][0];
  // The PNG snapshot is reported as a JPEG type, while its width stays 300 because no maximum size
  // was given.
  EXPECT_EQ(image["type"], "image/jpg");
  EXPECT_EQ(image["width"], 300);
  EXPECT_FALSE(image.contains("timestamp")) << "a fresh capture is no library item";
  EXPECT_FALSE(image.contains("id"));

  auto movie = env_.root() / "take.mov";
  makeMovie(movie, 64, 48, 3);
  call("captureMedia", {{"mediaType", "video"}, {"durationLimit", 2}});
  EXPECT_FALSE(control({{"cmd", "captureMedia"}, {"path", photo.string()}})) << "the camera takes videos only";
  EXPECT_FALSE(control({{"cmd", "captureMedia"}, {"path", movie.string()}})) << "longer than the limit";
  // Both refusals left the camera request open. This call replaces it without a duration limit, so
  // the 3 second movie is now accepted. The replaced request never answers, which is why the count
  // below is 2 after three calls.
  call("captureMedia", {{"mediaType", "video"}, {"formatAsMp4", true}, {"saveToPhotos", true}});
  ASSERT_TRUE(control({{"cmd", "captureMedia"}, {"path", movie.string()}}));
  ASSERT_EQ(answers_, 2);
  const Value& video = responses_.back()["assets"][0];
  EXPECT_EQ(video["type"], "video/mp4");
  EXPECT_TRUE(video["fileName"].get<std::string>().ends_with(".mp4"));
  EXPECT_NEAR(video["duration"].get<double>(), 3, 0.11);
  EXPECT_TRUE(std::filesystem::exists(movie));
  // Only the movie was captured with saveToPhotos; the earlier snapshot must not be in the
  // library.
  EXPECT_EQ(PhotoLibrary::shared(env_.environment())->assets().size(), 1u) << "saved to the album";
}

TEST_F(PickerFlowTest, checksAReplacedRequestsCallbackIsNeverInvoked) {
  call("chooseMedia", Value::object());
  // Kept to prove later that the very same picker comes back into view once the camera on top of
  // it has gone.
  auto* first = dynamic_cast<PHPickerViewController*>(shown());
  ASSERT_NE(first, nullptr);
  // The camera shows over the photo picker and takes the request over.
  call("captureMedia", Value::object());
  ASSERT_NE(dynamic_cast<UIImagePickerController*>(shown()), nullptr);
  ASSERT_TRUE(control({{"cmd", "captureMedia"}, {"cancel", true}}));
  EXPECT_EQ(responses_[1], (Value{{"didCancel", true}}));
  ASSERT_EQ(shown(), first);
  // Cancelling the old picker still has to dismiss it, but its request was taken over, so slot 0
  // stays null and the count stays at the camera's single answer.
  ASSERT_TRUE(control({{"cmd", "pickMedia"}, {"cancel", true}}));
  EXPECT_EQ(shown(), root_.get()) << "the replaced picker still goes away";
  EXPECT_EQ(responses_[0], nullptr);
  EXPECT_EQ(answers_, 1);
}

}  // namespace
}  // namespace zol::media
