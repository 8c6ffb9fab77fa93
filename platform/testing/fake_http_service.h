#pragma once
// A local HTTP peer for tests: listens on 127.0.0.1 on a port the system picks,
// records every request it gets and answers each through the responder a test sets
// (default: 404 with an empty body). Answers queued with answerNext() win over the
// responder, first in first out. Started by the constructor, stopped by the
// destructor. Thread-safe: requests are served on the server's own threads.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace zol {

class FakeHttpService {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    std::optional<std::string> header(const std::string& name) const;
  };

  struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
  };

  using Responder = std::function<Answer(const Request&)>;

  FakeHttpService();
  ~FakeHttpService();
  FakeHttpService(const FakeHttpService&) = delete;
  FakeHttpService& operator=(const FakeHttpService&) = delete;

  // "http://127.0.0.1:PORT", no trailing slash.
  std::string baseAddress() const;
  int port() const { return port_; }

  void setResponder(Responder responder);
  void answerNext(Answer answer);

  std::vector<Request> requests() const;
  // The received requests `matches` accepts, in arrival order.
  std::vector<Request> requestsWhere(const std::function<bool(const Request&)>& matches) const;
  std::size_t requestCount() const;
  void clearRequests();

 private:
  Answer answer(const Request& request);

  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  Responder responder_;
  std::deque<Answer> queued_;
  std::vector<Request> requests_;
};

}  // namespace zol
