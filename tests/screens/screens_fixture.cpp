/*
 * Builds a key window with a root controller, creates stack, screen and modal components against a
 * recording context, and turns the recorded events into short strings or progress samples. Each
 * component is registered by tag in the context and owned by components_, so a test mounts it
 * through the returned reference. Stepping time drains queued work first and then advances the
 * clock frame by frame, after which the logs can be read.
 */
#include "screens_fixture.h"

#include <cmath>
#include <sstream>

namespace zol::testing {

namespace {
TestEnvironment::Options statusBarEnabled() {
  TestEnvironment::Options options;
  options.info["UIViewControllerBasedStatusBarAppearance"] = true;
  return options;
}

// Stream output drops trailing zeros, so 1.0 prints as "1", where std::to_string would give
// "1.000000".
std::string number(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}
}  // namespace

// env_ must be declared before runLoop_ and context_, because both are built from its dispatch and
// environment.
ScreensTest::ScreensTest()
    : env_(statusBarEnabled()),
      runLoop_(env_.dispatch().mainQueue()),
      context_(std::make_unique<RecordingComponentContext>(env_.environment())) {
  window_ = std::make_shared<UIWindow>(Rect::make(0, 0, 393, 852));
  window_->setSafeAreaInsets({59, 0, 34, 0});
  root_ = std::make_shared<UIViewController>();
  window_->setRootViewController(root_);
  window_->makeKeyAndVisible();
}

ScreensTest::~ScreensTest() {
  // Components go first (children before parents), as the view layer does.
  while (!components_.empty()) components_.pop_back();
  // The drain comes last so that work queued by the teardown runs while the window and the
  // environment still exist.
  window_->setRootViewController(nullptr);
  dispatch().drain();
}

PageStackView& ScreensTest::makeStack(int tag) {
  auto stack = std::make_unique<PageStackView>(*context_, tag);
  auto* raw = stack.get();
  context_->components[tag] = raw;
  stack->updateLayout(root_->view().bounds());
  root_->view().addSubview(stack->viewPointer());
  components_.push_back(std::move(stack));
  drain();
  return *raw;
}

PageView& ScreensTest::makeScreen(int tag, Value props) {
  auto screen = std::make_unique<PageView>(*context_, tag);
  // The default is filled in only when the key is absent, so a test can pass another
  // activityState, even 0.
  if (!props.contains("activityState")) props["activityState"] = 2;
  screen->updateProps(props);
  auto* raw = screen.get();
  context_->components[tag] = raw;
  components_.push_back(std::move(screen));
  return *raw;
}

ModalPageView& ScreensTest::makeModalScreen(int tag, Value props) {
  auto screen = std::make_unique<ModalPageView>(*context_, tag);
  if (!props.contains("activityState")) props["activityState"] = 2;
  screen->updateProps(props);
  auto* raw = screen.get();
  context_->components[tag] = raw;
  components_.push_back(std::move(screen));
  return *raw;
}

void ScreensTest::mount(ComponentView& parent, ComponentView& child, std::size_t index) {
  parent.mountChild(child, index);
}

void ScreensTest::unmount(ComponentView& parent, ComponentView& child) { parent.unmountChild(child, 0); }

void ScreensTest::stepFrames(double seconds) {
  drain();
  // Rounds up, so a span shorter than a frame still moves the clock: 0.01 s is 0.6 frames and
  // becomes 1.
  int frames = static_cast<int>(std::ceil(seconds * 60));
  for (int i = 0; i < frames; ++i) dispatch().advance(CADisplayLink::kFrameInterval);
}

std::vector<std::string> ScreensTest::eventLog() const {
  std::vector<std::string> log;
  for (const auto& event : context_->events) {
    // Cuts the leading "on" and lowers the next letter: "onAppear" from tag 3 becomes "3:appear".
    std::string name = event.handler.substr(2);
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    std::string entry = std::to_string(event.tag) + ":" + name;
    if (name == "transitionProgress") {
      double progress = event.payload.value("progress", -1.0);
      if (progress > 0 && progress < 1) continue;
      // A finished forward transition reads like "3:transitionProgress(1,c0,f1)"; a missing
      // payload field shows as -1.
      entry += "(" + number(progress) + ",c" + std::to_string(event.payload.value("closing", -1)) + ",f" +
               std::to_string(event.payload.value("goingForward", -1)) + ")";
    } else if (event.payload.contains("dismissCount")) {
      entry += "(" + std::to_string(event.payload["dismissCount"].get<int>()) + ")";
    } else if (name == "headerHeightChange") {
      continue;
    }
    log.push_back(entry);
  }
  return log;
}

std::vector<double> ScreensTest::progressSamples(int tag) const {
  std::vector<double> samples;
  for (const auto& event : context_->events) {
    if (event.tag != tag || event.handler != "onTransitionProgress") continue;
    double progress = event.payload.value("progress", -1.0);
    // The end values 0 and 1 stay out, as eventLog already lists them.
    if (progress > 0 && progress < 1) samples.push_back(progress);
  }
  return samples;
}

}  // namespace zol::testing
