#pragma once
// The system log. Warnings and errors of every subsystem go through here; the sink
// is process-wide (like the system log itself) and tests capture it with LogCapture.
// Thread-safe.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zol {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string category;  // subsystem, e.g. "KeyValueStore"
  std::string message;
};

namespace log {
void write(LogLevel level, std::string_view category, std::string_view message);
inline void debug(std::string_view category, std::string_view message) { write(LogLevel::Debug, category, message); }
inline void info(std::string_view category, std::string_view message) { write(LogLevel::Info, category, message); }
inline void warning(std::string_view category, std::string_view message) { write(LogLevel::Warning, category, message); }
inline void error(std::string_view category, std::string_view message) { write(LogLevel::Error, category, message); }
// Lines below this level are dropped (default: Info; ZOL_LOG_LEVEL=debug lowers it).
void setMinimumLevel(LogLevel level);
}  // namespace log

// While alive, every log line is also recorded here (nesting allowed).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogLine> lines() const;
  // Lines at `level` whose message contains `needle`.
  std::size_t count(LogLevel level, std::string_view needle = {}) const;
  bool contains(std::string_view needle) const;

 private:
  friend void log::write(LogLevel, std::string_view, std::string_view);
  void record(LogLine line);
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
};

}  // namespace zol
