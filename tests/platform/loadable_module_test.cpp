// Checks that modules are found, loaded and asked for their entries, that their log
// lines reach the program's log, and that every failure names what is wrong.
#include "platform/linux/module/loadable_module.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/log.h"
#include "platform/testing/temporary_directory.h"

namespace zol {
namespace {

constexpr const char* kSample = "libzolsamplemodule.so";

TEST(LoadableModuleTest, checksThatAModuleRunsAndLogsThroughTheProgramsLog) {
  TemporaryDirectory empty;
  auto module = LoadableModule::open(kSample, {empty.path(), ZOL_SAMPLE_MODULE_DIR});
  ASSERT_TRUE(module) << module.error().describe();
  auto answer = module->function<int()>("zol_sample_answer");
  ASSERT_TRUE(answer) << answer.error().describe();
  EXPECT_EQ((*answer)(), 42);

  LogCapture capture;
  auto logLine = module->function<void(const char*)>("zol_sample_log");
  ASSERT_TRUE(logLine);
  (*logLine)("from the module");
  EXPECT_EQ(capture.count(LogLevel::Warning, "from the module"), 1u);
}

TEST(LoadableModuleTest, checksThatEachFailureNamesTheFileOrSymbol) {
  TemporaryDirectory directory;
  {
    std::ofstream notAModule(directory.path() / "libbroken.so");
    notAModule << "not an ELF file";
  }
  auto missing = LoadableModule::open("libabsent.so", {directory.path(), directory.path() / "other"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().domain, "module");
  EXPECT_NE(missing.error().message.find("libabsent.so"), std::string::npos);
  EXPECT_NE(missing.error().message.find((directory.path() / "other").string()), std::string::npos);

  auto broken = LoadableModule::open("libbroken.so", {directory.path()});
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.error().message.find("cannot load " + (directory.path() / "libbroken.so").string()),
            std::string::npos);

  auto module = LoadableModule::open(kSample, {ZOL_SAMPLE_MODULE_DIR});
  ASSERT_TRUE(module);
  auto absent = module->function<void()>("zol_no_such_entry");
  ASSERT_FALSE(absent);
  EXPECT_NE(absent.error().message.find("zol_no_such_entry"), std::string::npos);
}

// A module whose code needs a symbol the program does not give fails only when loaded:
// every module the host ships must load into a program and export its entry.
TEST(LoadableModuleTest, checksThatTheHostsModulesLoadAndExportTheirEntries) {
  struct Case {
    const char* file;
    const char* entry;
  };
  for (const Case& c : {Case{"libzolwebengine.so", "zol_web_engine_create"},
                        Case{"libzolmediacodecs.so", "zol_media_codecs"},
                        Case{"libzolhttps.so", "zol_https_client_create"},
                        Case{"libzolscreenpicture.so", "zol_screen_picture_module"},
                        Case{"libzolcrypto.so", "zol_crypto_module"}}) {
    SCOPED_TRACE(c.file);
    auto module = LoadableModule::open(c.file);
    ASSERT_TRUE(module) << module.error().describe();
    auto entry = module->function<void()>(c.entry);
    EXPECT_TRUE(entry) << entry.error().describe();
  }
}

}  // namespace
}  // namespace zol
