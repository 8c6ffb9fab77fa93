// A full-screen ModalPageView tells the script application's appearance listeners
// about light/dark changes, unless the application is in the background.

#include <optional>

#include "platform/testing/control_harness.h"
#include "platform/uikit/ui_application.h"
#include "screens_fixture.h"

namespace zol::testing {
namespace {

struct ForwardingCase {
  const char* name;
  const char* presentation;
  std::optional<UIApplicationState> applicationState;  // none: no application object
  bool posts;
};

class AppearanceForwardingTest : public ScreensTest, public ::testing::WithParamInterface<ForwardingCase> {};

TEST_P(AppearanceForwardingTest, ChecksWhenAStyleChangeIsForwarded) {
  const auto& c = GetParam();
  std::optional<UIApplication> application;
  if (c.applicationState) {
    application.emplace(environment(), std::make_shared<SingleWindowAppDelegate>(nullptr));
    application->moveToState(*c.applicationState);
  }
  PageStackView& stack = makeStack();
  mount(stack, makeScreen(2), 0);
  settle();
  mount(stack, makeModalScreen(3, screenProps({{"stackPresentation", c.presentation}})), 1);
  settle();
  std::vector<Value> posted;
  auto observation = environment().notificationCenter.addObserver(
      kUserInterfaceStyleDidChangeNotification, [&](const Notification& n) { posted.push_back(n.userInfo); });

  window_->setUserInterfaceStyle(UIUserInterfaceStyle::Dark);
  window_->setUserInterfaceStyle(UIUserInterfaceStyle::Light);

  if (c.posts) {
    EXPECT_EQ(posted, (std::vector<Value>{Value{{"traits", {{"userInterfaceStyle", "dark"}}}},
                                          Value{{"traits", {{"userInterfaceStyle", "light"}}}}}));
  } else {
    EXPECT_TRUE(posted.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppearanceForwardingTest,
    ::testing::Values(ForwardingCase{"fullScreenNoApplication", "fullScreenModal", std::nullopt, true},
                      ForwardingCase{"fullScreenActive", "fullScreenModal", UIApplicationState::Active, true},
                      ForwardingCase{"fullScreenInactive", "fullScreenModal", UIApplicationState::Inactive, true},
                      ForwardingCase{"fullScreenBackground", "fullScreenModal", UIApplicationState::Background, false},
                      ForwardingCase{"modalActive", "modal", UIApplicationState::Active, false},
                      ForwardingCase{"modalBackground", "modal", UIApplicationState::Background, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zol::testing
