#pragma once
// A local messaging service for tests, on FakeHttpService: it checks devices in (a new
// device ID and secret for an unknown device, the same ones when the request presents
// them), issues registration tokens ("<appid>:APA91b-<n>") and deletes them for
// checked-in devices, and accepts topic changes. Requests that do not carry a known
// device's "AidLogin" authorization get HTTP 401 "Error=AUTHENTICATION_FAILED". A test
// can make the next request of a kind answer anything (an "Error=..." body, an empty
// or malformed one, an HTTP failure). Every request is recorded. Thread-safe.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/fake_http_service.h"

namespace zol {

class FakeMessagingService {
 public:
  enum class Kind { Checkin, Register, Topic, Other };
  using Form = std::vector<std::pair<std::string, std::string>>;

  FakeMessagingService();
  ~FakeMessagingService();

  std::string baseAddress() const { return http_.baseAddress(); }
  FakeHttpService& http() { return http_; }

  // The next request of `kind` answers this instead of being served.
  void answerNext(Kind kind, int status, std::string body, std::string contentType = "text/plain");
  // "time_msec" of the next check-in answer (default: the service's clock).
  void setCheckinTime(std::int64_t milliseconds);
  // The service's clock, milliseconds since 1970 (default: the system's time). Tests that
  // advance the device's clock give the service the same one.
  void setClock(std::function<std::int64_t()> nowMilliseconds);

  std::vector<FakeHttpService::Request> requests(Kind kind) const;
  static Kind kindOf(const FakeHttpService::Request& request);
  // The decoded form fields of a request body, in order.
  static Form formOf(const FakeHttpService::Request& request);
  static std::optional<std::string> field(const Form& form, const std::string& name);

  std::string lastToken() const;
  std::size_t deviceCount() const;

 private:
  FakeHttpService::Answer serve(const FakeHttpService::Request& request);
  FakeHttpService::Answer checkIn(const FakeHttpService::Request& request);
  bool authorised(const FakeHttpService::Request& request) const;

  FakeHttpService http_;
  mutable std::mutex mutex_;
  std::map<Kind, std::deque<FakeHttpService::Answer>> scripted_;
  std::map<std::string, std::string> devices_;  // device ID -> secret
  std::optional<std::int64_t> checkinTime_;
  std::function<std::int64_t()> clock_;
  int issued_ = 0;
  std::string lastToken_;
};

}  // namespace zol
