/*
 * Fetches the ServicePaths class from the shared registry, creates a module from it and attaches
 * it to a recording context. The tests then compare its constants with paths taken straight from
 * the test bundle and container. They start by asserting that the module exists, since the fixture
 * lets a failed lookup through.
 */
#include "app/service_paths.h"

#include <gtest/gtest.h>

#include "platform/script/class_registry.h"
#include "platform/testing/test_environment.h"
#include "platform/testing/recording_contexts.h"

namespace zol {
namespace {

class ServicePathsTest : public ::testing::Test {
 protected:
  ServicePathsTest() : context_(test_.environment()) {
    const ModuleClass* moduleClass = ClassRegistry::shared().moduleClass("ServicePaths");
    // Fatal assertions can't be used in a constructor, so a missing class or a failed create just
    // leaves module_ null for the tests to report.
    if (moduleClass) module_ = moduleClass->create();
    if (module_) module_->attach(context_);
  }

  // Order matters: context_ is built from test_, and destruction in reverse drops module_ before
  // the context it was attached to.
  TestEnvironment test_;
  RecordingModuleContext context_;
  std::shared_ptr<NativeModule> module_;
};

TEST_F(ServicePathsTest, ChecksThatTheModuleRegistersItselfAsAConstantsOnlyMainQueueModule) {
  ASSERT_NE(module_, nullptr);
  EXPECT_EQ(module_->moduleName(), "ServicePaths");
  EXPECT_TRUE(module_->operations().empty());
  EXPECT_EQ(module_->queue(), ModuleQueue::Main);
  EXPECT_TRUE(module_->requiresMainQueueSetup());
}

TEST_F(ServicePathsTest, ChecksThatTheSevenPathsComeFromTheBundleAndContainer) {
  ASSERT_NE(module_, nullptr);
  const Container& container = test_.container();
  Value expected{
      {"MAIN_BUNDLE", test_.mainBundle().bundlePath().string()},
      {"CACHES_DIRECTORY", container.directory(SearchPathDirectory::Caches).string()},
      {"DOCUMENT_DIRECTORY", container.directory(SearchPathDirectory::Documents).string()},
      {"PICTURES_DIRECTORY", container.directory(SearchPathDirectory::Pictures).string()},
      {"MOVIES_DIRECTORY", container.directory(SearchPathDirectory::Movies).string()},
      {"TEMP_DIRECTORY", container.temporaryDirectory().string()},
      {"LIBRARY_DIRECTORY", container.directory(SearchPathDirectory::Library).string()},
  };
  Value constants = module_->constants();
  EXPECT_EQ(constants, expected);
  for (const auto& [key, value] : constants.items()) {
    EXPECT_TRUE(std::filesystem::path(value.get<std::string>()).is_absolute()) << key;
    // A tilde would mean a home directory was left unexpanded, which file calls don't resolve.
    EXPECT_EQ(value.get<std::string>().find('~'), std::string::npos) << key;
  }
}

TEST_F(ServicePathsTest, ChecksThatEveryRequestGetsAFreshCopy) {
  ASSERT_NE(module_, nullptr);
  Value first = module_->constants();
  first["MAIN_BUNDLE"] = "/changed";
  first.erase("TEMP_DIRECTORY");
  Value second = module_->constants();
  EXPECT_EQ(second["MAIN_BUNDLE"], test_.mainBundle().bundlePath().string());
  EXPECT_TRUE(second.contains("TEMP_DIRECTORY"));
  // The first copy is down to six entries after the erase, so seven here shows that the edits did
  // not carry over.
  EXPECT_EQ(second.size(), 7u);
}

}  // namespace
}  // namespace zol
