/*
 * Checks that CapabilityProvider turns lists of names into component and module tables by looking
 * the names up in a class registry, in order and once per provider. Providers made without
 * arguments are checked against ClassRegistry::shared(); those given their own entries and
 * registry isolate the failure cases. The tables treat a missing class differently: a component
 * keeps an entry that makes a plain view and warns on creation, while a module is left out and an
 * error is logged. LogCapture is therefore created before the step whose messages a test counts.
 */
#include "app/capability_provider.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "platform/log.h"
#include "platform/testing/test_environment.h"
#include "platform/testing/recording_contexts.h"

namespace zol {
namespace {

// The component names, written out independently of the host's table.
constexpr std::array<const char*, 24> kExpectedComponents{
    "InsetSourceView",  "InsetEdgesView",     "WebContentView",     "WindowOverlayView",
    "ModalPageView",    "PageContainerView",  "PageContentView",    "PageFooterView",
    "PageView",         "NavigationPageContainerView", "PageHeaderView", "PageHeaderItemView",
    "PageStackView",    "HeaderSearchView",   "StackPageView",      "StackPageHostView",
    "TabPageView",      "TabBarHostView",     "TabAccessoryView",   "TabAccessoryContentView",
    "SplitLayoutHostView", "SplitLayoutPaneView", "PageInsetEdgesView", "ScrollEdgeMarkerView"};

// A minimal module that the provider accepts: a name and a table of one operation that does
// nothing.
class ProviderModule : public NativeModule {
 public:
  std::string moduleName() const override { return "ProviderModule"; }
  const OperationTable& operations() const override {
    // Static, so the returned reference outlives the call and all instances share one table.
    static const OperationTable table{{"ping", {}, ResultKind::Pending, [](Invocation&) {}}};
    return table;
  }
};

TEST(CapabilityProviderTest, ChecksThatTheComponentTableHas24EntriesInOrderAndIsBuiltOnce) {
  CapabilityProvider provider;
  const ComponentClassTable& first = provider.componentClasses();
  // Stops the test on a size mismatch, because the loop uses one index for both arrays.
  ASSERT_EQ(first.size(), kExpectedComponents.size());
  for (std::size_t index = 0; index < first.size(); ++index) {
    // Position matters as well as membership, so a reordered table fails even with the right
    // names.
    EXPECT_EQ(first[index].first, kExpectedComponents[index]) << "entry " << index + 1;
    ASSERT_NE(first[index].second, nullptr) << first[index].first;
    EXPECT_EQ(first[index].second->className, first[index].first);
  }
  const ComponentClassTable& second = provider.componentClasses();
  // Compares addresses: a table rebuilt with equal contents would fail here.
  EXPECT_EQ(&first, &second);
  for (std::size_t index = 0; index < first.size(); ++index) EXPECT_EQ(first[index].second, second[index].second);
}

TEST(CapabilityProviderTest, ChecksThatTheEmptyViewClassesAreTheRegisteredOnes) {
  CapabilityProvider provider;
  for (const char* name :
       {"StackPageView", "StackPageHostView", "SplitLayoutHostView", "SplitLayoutPaneView", "ScrollEdgeMarkerView"}) {
    const ViewClass* registered = ClassRegistry::shared().viewClass(name);
    ASSERT_NE(registered, nullptr) << name;
    auto entry = std::find_if(provider.componentClasses().begin(), provider.componentClasses().end(),
                              [&](const auto& pair) { return pair.first == name; });
    ASSERT_NE(entry, provider.componentClasses().end());
    // Compares pointers, not names: a fallback class made for the same name would have another
    // address.
    EXPECT_EQ(entry->second, registered) << name;
  }
}

TEST(CapabilityProviderTest, ChecksThatAnEmptyViewClassMakesAPlainViewWithItsName) {
  TestEnvironment test;
  RecordingComponentContext context(test.environment());
  LogCapture capture;
  // 12 is the tag, which must reach both the component and the view it wraps.
  auto view = ClassRegistry::shared().viewClass("ScrollEdgeMarkerView")->create(context, 12);
  EXPECT_EQ(view->tag(), 12);
  EXPECT_EQ(view->view().className(), "ScrollEdgeMarkerView");
  EXPECT_EQ(view->view().tag(), 12);
  // A prop the class does not know is ignored, with no event and no warning.
  view->updateProps(Value{{"anything", 1}});
  EXPECT_TRUE(context.events.empty());
  EXPECT_EQ(capture.count(LogLevel::Warning), 0u);
}

TEST(CapabilityProviderTest, ChecksThatAComponentWithoutItsClassFallsBackToAPlainViewWarningOnce) {
  TestEnvironment test;
  RecordingComponentContext context(test.environment());
  // Nothing is registered here, so both components below have to take the fallback.
  ClassRegistry emptyRegistry;
  constexpr std::array<ComponentTableEntry, 2> components{{{"FirstMissingView", "FirstMissingView"},
                                                           {"SecondMissingView", "SecondMissingView"}}};
  // The arguments are the module entries, the component entries and the registry. The module list
  // is left empty to keep its errors out of this test.
  CapabilityProvider provider({{}, components, &emptyRegistry});
  const auto& table = provider.componentClasses();
  ASSERT_EQ(table.size(), 2u);
  // Each missing name needs a fallback class of its own, or both views would carry the same class
  // name.
  EXPECT_NE(table[0].second, table[1].second);

  // Begins after the table is built, so the counts cover what creation logs. Three views are made
  // from two classes: the repeated class must warn once, and its warning must not silence the
  // other's.
  LogCapture capture;
  auto first = table[0].second->create(context, 1);
  auto again = table[0].second->create(context, 2);
  auto other = table[1].second->create(context, 3);
  EXPECT_EQ(first->view().className(), "FirstMissingView");
  EXPECT_EQ(other->view().tag(), 3);
  EXPECT_EQ(capture.count(LogLevel::Warning, "Component FirstMissingView is not available on this host"), 1u);
  EXPECT_EQ(capture.count(LogLevel::Warning, "Component SecondMissingView is not available on this host"), 1u);
}

TEST(CapabilityProviderTest, ChecksThatTheFourListsAreEmptyAndTheThreeStoredOnesStable) {
  CapabilityProvider provider;
  EXPECT_TRUE(provider.requestHandlerClasses().empty());
  EXPECT_TRUE(provider.imageDecoderClasses().empty());
  EXPECT_TRUE(provider.imageLoaderClasses().empty());
  EXPECT_TRUE(provider.mainQueueSetupModules().empty());
  // These three must hand out the same stored object on each call; mainQueueSetupModules is
  // checked for emptiness alone.
  EXPECT_EQ(&provider.requestHandlerClasses(), &provider.requestHandlerClasses());
  EXPECT_EQ(&provider.imageDecoderClasses(), &provider.imageDecoderClasses());
  EXPECT_EQ(&provider.imageLoaderClasses(), &provider.imageLoaderClasses());
}

// Gives each test a registry of its own, with one working module and one that fails, so the shared
// registry cannot affect the results.
class ModuleProviderTableTest : public ::testing::Test {
 protected:
  ModuleProviderTableTest() {
    registry.registerModuleClass({"ProviderModule", [] { return std::make_shared<ProviderModule>(); }});
    // The class can be found, but its factory returns null, so there is no operation table to ask
    // for.
    registry.registerModuleClass({"NotAProvider", [] { return std::shared_ptr<NativeModule>(); }});
  }
  ClassRegistry registry;
};

TEST_F(ModuleProviderTableTest, ChecksThatRepeatedQueriesGiveTheIdenticalTableAndInstance) {
  CapabilityProvider provider({{{"ProviderModule", "ProviderModule"}}, {}, &registry});
  const ModuleProviderTable& first = provider.moduleProviderTable();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].first, "ProviderModule");
  ASSERT_NE(first[0].second, nullptr);
  EXPECT_EQ(first[0].second->operations().size(), 1u);
  const ModuleProviderTable& second = provider.moduleProviderTable();
  EXPECT_EQ(&first, &second);
  // The module instance is kept with the table; a second query must not create another.
  EXPECT_EQ(first[0].second, second[0].second);
}

TEST_F(ModuleProviderTableTest, ChecksThatAMissingProviderClassIsLoggedOnceAndSkipped) {
  LogCapture capture;
  // An entry pairs the published module name with the class name to look up. They differ for the
  // missing module, so the log check below shows that the class name is the one reported.
  CapabilityProvider provider(
      {{{"GoneModule", "GoneModuleClass"}, {"ProviderModule", "ProviderModule"}}, {}, &registry});
  const ModuleProviderTable& table = provider.moduleProviderTable();
  // The skipped entry leaves no gap: ProviderModule is second in the list but index 0 in the
  // table.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].first, "ProviderModule");
  // Counting errors of any text first shows that nothing else was logged; the next check pins the
  // wording.
  EXPECT_EQ(capture.count(LogLevel::Error), 1u);
  EXPECT_EQ(capture.count(LogLevel::Error, "Module provider GoneModuleClass cannot be found in the runtime"), 1u);
  provider.moduleProviderTable();
  EXPECT_EQ(capture.count(LogLevel::Error), 1u);  // built once, logged once
}

TEST_F(ModuleProviderTableTest, ChecksThatAProviderWithoutAnOperationTableIsLoggedAndSkipped) {
  LogCapture capture;
  // "Odd" leads to a registered class, so this takes a different path from a class that is not
  // found and must log a different message.
  CapabilityProvider provider({{{"Odd", "NotAProvider"}, {"ProviderModule", "ProviderModule"}}, {}, &registry});
  const ModuleProviderTable& table = provider.moduleProviderTable();
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].first, "ProviderModule");
  EXPECT_EQ(capture.count(LogLevel::Error), 1u);
  EXPECT_EQ(capture.count(LogLevel::Error, "Module provider NotAProvider does not conform to the module provider protocol"),
            1u);
}

TEST(CapabilityProviderTest, ChecksThatTheHostsProviderTableNamesWebContentModule) {
  ASSERT_EQ(moduleProviderConstants().size(), 1u);
  EXPECT_EQ(moduleProviderConstants()[0], (std::pair<std::string, std::string>{"WebContentModule", "WebContentModule"}));
  CapabilityProvider provider;
  // Has to exist before the first query, which is when a missing class is logged.
  LogCapture capture;
  const auto& table = provider.moduleProviderTable();
  // The result depends on whether the shared registry holds the class, so either outcome passes if
  // the table and the log agree with it.
  if (ClassRegistry::shared().moduleClass("WebContentModule")) {
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(table[0].first, "WebContentModule");
  } else {
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(capture.contains("Module provider WebContentModule cannot be found in the runtime"));
  }
}

TEST(CapabilityProviderTest, ChecksThatConcurrentFirstQueriesBuildEachTableOnce) {
  ClassRegistry registry;
  // Atomic because the factory may run on any of the threads.
  std::atomic<int> creations{0};
  registry.registerModuleClass({"ProviderModule", [&] {
                                  ++creations;
                                  return std::make_shared<ProviderModule>();
                                }});
  // Only the module is registered, so the components get fallback classes, and comparing
  // firstClass across threads shows that those are made once too.
  CapabilityProvider provider({{{"ProviderModule", "ProviderModule"}}, componentTableEntries(), &registry});
  constexpr int kThreads = 8;
  std::array<const ModuleProviderTable*, kThreads> modules{};
  std::array<const ComponentClassTable*, kThreads> components{};
  std::array<const ViewClass*, kThreads> firstClass{};
  {
    // The jthreads are joined when this inner scope ends, so the arrays are complete before they
    // are read below.
    std::vector<std::jthread> threads;
    for (int index = 0; index < kThreads; ++index) {
      // `index` is captured by value because the loop changes it while the threads run. Each
      // thread writes its own slot alone, so the arrays need no lock.
      threads.emplace_back([&, index] {
        modules[index] = &provider.moduleProviderTable();
        components[index] = &provider.componentClasses();
        firstClass[index] = provider.componentClasses()[0].second;
      });
    }
  }
  // With 8 threads racing for the first query, an unguarded build could run the factory more than
  // once.
  EXPECT_EQ(creations.load(), 1);
  for (int index = 1; index < kThreads; ++index) {
    EXPECT_EQ(modules[index], modules[0]);
    EXPECT_EQ(components[index], components[0]);
    EXPECT_EQ(firstClass[index], firstClass[0]);
  }
}

}  // namespace
}  // namespace zol
