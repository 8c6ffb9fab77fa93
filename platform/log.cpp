/*
 * Formats log lines for standard error and hands a copy of every line to the live captures. A
 * write first walks the list of captures under its mutex and then checks the minimum level, so
 * captures also get lines that the level keeps off the output. A capture joins the list in its
 * constructor and leaves it in its destructor. Each guards its own lines with a second mutex,
 * which write takes while it holds the list's.
 */
#include "platform/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zol {
namespace {

std::mutex& capturesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<LogCapture*>& captures() {
  static std::vector<LogCapture*> list;
  return list;
}

// Read once, when minimumLevel() first runs. The match is exact: "debug" gives Debug, while
// "Debug", "info" or no setting gives Info.
LogLevel initialLevel() {
  const char* setting = std::getenv("ZOL_LOG_LEVEL");
  if (setting && std::strcmp(setting, "debug") == 0) return LogLevel::Debug;
  if (setting && std::strcmp(setting, "warning") == 0) return LogLevel::Warning;
  if (setting && std::strcmp(setting, "error") == 0) return LogLevel::Error;
  return LogLevel::Info;
}

std::atomic<LogLevel>& minimumLevel() {
  static std::atomic<LogLevel> level{initialLevel()};
  return level;
}

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

}  // namespace

void log::setMinimumLevel(LogLevel level) { minimumLevel() = level; }

void log::write(LogLevel level, std::string_view category, std::string_view message) {
  {
    // Holding the list's lock while recording keeps a capture alive until its line is stored,
    // since its destructor waits for the same lock.
    std::lock_guard lock(capturesMutex());
    for (LogCapture* capture : captures()) {
      capture->record(LogLine{level, std::string(category), std::string(message)});
    }
  }
  if (level < minimumLevel().load()) return;
  // One write per line keeps lines whole when threads log at once.
  std::string line;
  // 16 leaves room for the fixed parts: "[warning] " takes 10 characters, ": " 2 and the newline
  // 1.
  line.reserve(category.size() + message.size() + 16);
  line.append("[").append(levelName(level)).append("] ").append(category).append(": ").append(message).append("\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
}

LogCapture::LogCapture() {
  std::lock_guard lock(capturesMutex());
  captures().push_back(this);
}

LogCapture::~LogCapture() {
  std::lock_guard lock(capturesMutex());
  auto& list = captures();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void LogCapture::record(LogLine line) {
  std::lock_guard lock(mutex_);
  lines_.push_back(std::move(line));
}

std::vector<LogLine> LogCapture::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::size_t LogCapture::count(LogLevel level, std::string_view needle) const {
  std::lock_guard lock(mutex_);
  // An empty needle is found in every message, so the default counts all lines at `level`.
  return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& line) {
    return line.level == level && line.message.find(needle) != std::string::npos;
  }));
}

bool LogCapture::contains(std::string_view needle) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const LogLine& line) { return line.message.find(needle) != std::string::npos; });
}

}  // namespace zol
