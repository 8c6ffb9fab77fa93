#pragma once
// Reads text lines from a file descriptor on a thread of its own and hands each
// line (without its line end) to `onLine` on that thread. `onEnd` runs once when the
// input ends. The destructor stops the thread and joins it; after that no callback
// runs.

#include <functional>
#include <string>
#include <thread>

namespace zol {

class LineReader {
 public:
  LineReader(int fd, std::function<void(std::string line)> onLine, std::function<void()> onEnd = nullptr);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

 private:
  void run();

  int fd_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::function<void(std::string)> onLine_;
  std::function<void()> onEnd_;
  std::thread thread_;
};

}  // namespace zol
