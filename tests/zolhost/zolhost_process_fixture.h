#pragma once
// Runs the built zolhost binary in a temporary directory: an application bundle, its
// container and one device data directory, for the tests that drive zolhost as a
// user would.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/testing/child_process.h"
#include "platform/testing/temporary_directory.h"
#include "platform/value.h"

#ifndef ZOLHOST_PATH
#error "ZOLHOST_PATH must name the zolhost binary"
#endif

namespace zol {

// Every run ends by itself at the latest after this, so a hung host fails the test
// instead of blocking it.
constexpr const char* kSafetyTimeout = "60";

constexpr const char* kIdentifier = "com.zol.mobile.processtest";

constexpr const char* kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.zol.mobile.processtest</string>
</dict></plist>
)";

class ZolhostProcessTest : public ::testing::Test {
 protected:
  ZolhostProcessTest() { std::filesystem::create_directories(appDirectory()); }

  std::filesystem::path deviceData() const { return directory_.path() / "device"; }

  std::filesystem::path appDirectory() const { return directory_.path() / "Test.app"; }

  void writeAppFile(const std::string& name, const std::string& content) {
    std::ofstream(appDirectory() / name) << content;
  }
  void writeApp(const std::string& script) {
    writeAppFile("Info.plist", kInfoPlist);
    writeAppFile("main.jsbundle", script);
  }

  // Another application bundle next to the first, with its own identifier.
  std::filesystem::path writeOtherApp(const std::string& bundleIdentifier, const std::string& script) {
    auto directory = directory_.path() / (bundleIdentifier + ".app");
    std::filesystem::create_directories(directory);
    std::string plist = kInfoPlist;
    plist.replace(plist.find(kIdentifier), std::string_view(kIdentifier).size(), bundleIdentifier);
    std::ofstream(directory / "Info.plist") << plist;
    std::ofstream(directory / "main.jsbundle") << script;
    return directory;
  }

  std::vector<std::string> runArguments(std::vector<std::string> extra = {}) const {
    return runArgumentsFor(appDirectory(), std::move(extra));
  }
  // Every run of the fixture shares one device; each application has its own container.
  std::vector<std::string> runArgumentsFor(const std::filesystem::path& app, std::vector<std::string> extra = {}) const {
    std::string container = app == appDirectory() ? "container" : "container-" + app.stem().string();
    std::vector<std::string> arguments{ZOLHOST_PATH, "run", app.string(), "--container",
                                       (directory_.path() / container).string(), "--device-data",
                                       deviceData().string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    bool hasTimeout = false;
    for (const auto& argument : arguments) hasTimeout = hasTimeout || argument == "--timeout";
    if (!hasTimeout) arguments.insert(arguments.end(), {"--timeout", kSafetyTimeout});
    return arguments;
  }

  static std::vector<Value> controlAnswers(const std::string& output) {
    std::vector<Value> answers;
    std::size_t start = 0;
    for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = output.substr(start, end - start);
      if (line.starts_with("control: ")) answers.push_back(Value::parse(line.substr(9)));
    }
    return answers;
  }

  static std::size_t lineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

  TemporaryDirectory directory_;
};

constexpr const char* kIdleApp = R"(
AppRegistry.registerComponent("ZOLMobile", (props) => {});
)";

}  // namespace zol
