// A script application on JavaScriptCore drives a WebContentView on a real page:
// it answers the navigation through WebContentModule and exchanges messages.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/script/capability_provider.h"
#include "platform/testing/static_capability_provider.h"
#include "platform/script/class_registry.h"
#include "platform/script_runtime.h"
#include "tests/web/web_test_world.h"
#include "web/web_content_module.h"

namespace zol::web::testing {
namespace {

// Hands the factory a fixed bundle path, so the script that runs is the file the test has written.
class BundleDelegate final : public ScriptRuntimeFactoryDelegate {
 public:
  explicit BundleDelegate(std::filesystem::path bundle) : bundle_(std::move(bundle)) {}
  std::optional<std::filesystem::path> bundleLocation() const override { return bundle_; }

 private:
  std::filesystem::path bundle_;
};

// The exchange goes round once: the load asks the script for permission, the page posts 'ready',
// the script sends a message into the page, and the page posts it back with 'echo:' in front.
TEST(WebScriptBundleTest, checksThatAScriptApplicationAnswersNavigationsAndTalksToThePage) {
  auto& world = WebTestWorld::shared();
  world.server().server().Get("/app/page", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        "<html><head><title>App page</title></head><body><script>"
        "window.addEventListener('message', function(e) { window.AppBridge.postMessage('echo:' + e.data) });"
        "window.addEventListener('load', function() { window.AppBridge.postMessage('ready') });"
        "</script></body></html>",
        "text/html; charset=utf-8");
  });
  std::string bundle = R"(
    globalThis.results = [];
    AppRegistry.registerComponent('ZOLMobile', ({rootTag}) => {
      const tag = UIManager.createView('WebContentView', {
        messagingEnabled: true,
        newSource: {uri: PAGE},
        onShouldStartLoadWithRequest: e => {
          results.push('ask:' + e.isTopFrame);
          NativeModules.WebContentModule.answerNavigation(true, e.lockIdentifier);
        },
        onLoadingStart: e => results.push('start'),
        onMessage: e => {
          results.push(e.data);
          if (e.data === 'ready') UIManager.dispatchCommand(tag, 'sendPageMessage', ['hi "there"\n\\']);
        },
      });
      UIManager.setChildren(rootTag, [tag]);
      UIManager.setFrame(tag, {x: 0, y: 0, width: 393, height: 852});
    });
  )";
  // dump() yields the URL as a quoted JSON string, which is also a valid JavaScript literal. It
  // goes in front so that PAGE is defined before the component uses it.
  bundle = "const PAGE = " + Value(world.server().url("/app/page")).dump() + ";\n" + bundle;
  auto bundleFile = world.environment().container.temporaryDirectory() / "main.jsbundle";
  std::filesystem::create_directories(bundleFile.parent_path());
  {
    // The inner scope closes the stream, so the whole script is on disk before the factory is
    // created.
    std::ofstream out(bundleFile);
    out << bundle;
  }
  auto delegate = std::make_shared<BundleDelegate>(bundleFile);
  delegate->setCapabilityProvider(std::make_shared<StaticCapabilityProvider>(
      ComponentClassTable{{"WebContentView", ClassRegistry::shared().viewClass("WebContentView")}},
      ModuleProviderTable{{"WebContentModule", std::make_shared<WebContentModule>()}}));
  auto factory = ScriptRuntimeFactory::create(delegate, world.environment());
  auto window = std::make_shared<UIWindow>(Rect{{0, 0}, {393, 852}});
  factory->startScriptApplication("ZOLMobile", window, std::nullopt);
  ASSERT_NE(factory->runtime(), nullptr);

  Value results = Value::array();
  bool asking = false;
  bool finished = world.runUntil([&] {
    if (results.size() >= 4) return true;
    // The result arrives through a callback, so one evaluation is outstanding at a time and its
    // value is looked at on a later pass. A failed evaluation keeps the previous results and lets
    // the next pass ask again.
    if (!asking) {
      asking = true;
      factory->runtime()->evaluate("results", [&](Expected<Value> value) {
        asking = false;
        if (value) results = *value;
      });
    }
    return false;
  });
  ASSERT_TRUE(finished) << results.dump();
  EXPECT_EQ(results, (Value{"ask:true", "start", "ready", "echo:hi \"there\"\n\\"}));
  factory->runtime()->shutdown();
}

}  // namespace
}  // namespace zol::web::testing
