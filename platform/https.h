#pragma once
// The HTTPS client service (NSURLSession's data tasks): one request in, one response
// or error out. Only "http" and "https" addresses are sent; redirects are not followed,
// so a peer cannot move a request elsewhere.
//
// Threading: send() may be called from any thread. The transfer runs on the client's
// queue and the completion is called exactly once, on that queue. With a manual
// dispatch the transfer runs when a test drains the queue.
//
// Errors (domain kHttpsErrorDomain): the request never got an HTTP answer. An answer
// with any status, 4xx and 5xx included, is a response, not an error.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dispatch.h"
#include "platform/expected.h"

namespace zol {

inline constexpr std::string_view kHttpsErrorDomain = "https";

enum class HttpsErrorCode : long {
  InvalidRequest = 1,   // not an http(s) address, or no method
  CannotConnect = 2,    // refused, unreachable, name not resolved
  TimedOut = 3,
  TransferFailed = 4,   // the connection broke or the answer was not HTTP
};

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body;
  std::chrono::seconds timeout{60};
};

struct HttpResponse {
  long status = 0;
  std::vector<HttpHeader> headers;
  std::string body;

  // The first header of that name, compared without regard to case.
  std::optional<std::string> header(std::string_view name) const;
};

class HttpsClient : public std::enable_shared_from_this<HttpsClient> {
 public:
  using Completion = std::function<void(Expected<HttpResponse>)>;

  struct Config {
    std::shared_ptr<TaskRunner> queue;  // runs the transfers and the completions
  };

  // libcurl on Linux.
  static std::shared_ptr<HttpsClient> create(Config config);

  virtual ~HttpsClient() = default;

  void send(HttpRequest request, Completion completion);

 protected:
  explicit HttpsClient(std::shared_ptr<TaskRunner> queue) : queue_(std::move(queue)) {}
  // Runs on the queue with a checked request; calls `completion` exactly once.
  virtual void sendImpl(const HttpRequest& request, const Completion& completion) = 0;

 private:
  std::shared_ptr<TaskRunner> queue_;
};

}  // namespace zol
