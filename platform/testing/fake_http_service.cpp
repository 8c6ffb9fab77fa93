/*
 * Runs an HTTP server on a background thread and passes its GET, POST, PUT, PATCH and DELETE
 * requests to one handler. The handler copies the request into a plain struct, and answer records
 * it and picks the reply. The recorded requests, the queued answers and the responder are shared
 * between the server's threads and the test under mutex_.
 */
#include "platform/testing/fake_http_service.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <stdexcept>

namespace zol {
namespace {

std::string lowerCase(std::string text) {
  // The parameter is unsigned because std::tolower is undefined for negative values, which a plain
  // char above 127 can have.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::optional<std::string> FakeHttpService::Request::header(const std::string& name) const {
  auto found = headers.find(lowerCase(name));
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

FakeHttpService::FakeHttpService() : server_(std::make_unique<httplib::Server>()) {
  auto handle = [this](const httplib::Request& incoming, httplib::Response& outgoing) {
    Request request{incoming.method, incoming.path, {}, incoming.body};
    // Names are stored in lower case to suit header(), which lowers the name it is asked for. If a
    // name is repeated, the last value visited stays.
    for (const auto& [name, value] : incoming.headers) request.headers[lowerCase(name)] = value;
    Answer reply = answer(request);
    outgoing.status = reply.status;
    outgoing.set_content(reply.body, reply.contentType.c_str());
  };
  const std::string everything = ".*";
  server_->Get(everything, handle);
  server_->Post(everything, handle);
  server_->Put(everything, handle);
  server_->Patch(everything, handle);
  server_->Delete(everything, handle);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the fake HTTP service cannot bind 127.0.0.1");
  // The port is bound before the thread starts, so port_ is already known. The constructor then
  // waits until the server runs, so a test can connect at once.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::yield();
}

FakeHttpService::~FakeHttpService() {
  server_->stop();
  // stop() makes the listening call return; the join is needed because destroying a joinable
  // std::thread ends the program.
  if (thread_.joinable()) thread_.join();
}

std::string FakeHttpService::baseAddress() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeHttpService::setResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void FakeHttpService::answerNext(Answer answer) {
  std::lock_guard lock(mutex_);
  queued_.push_back(std::move(answer));
}

std::vector<FakeHttpService::Request> FakeHttpService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<FakeHttpService::Request> FakeHttpService::requestsWhere(
    const std::function<bool(const Request&)>& matches) const {
  std::vector<Request> matching;
  std::lock_guard lock(mutex_);
  // The predicate runs while mutex_ is held, so it must not call methods of this service that lock
  // it.
  std::copy_if(requests_.begin(), requests_.end(), std::back_inserter(matching), matches);
  return matching;
}

std::size_t FakeHttpService::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

void FakeHttpService::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

FakeHttpService::Answer FakeHttpService::answer(const Request& request) {
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    if (!queued_.empty()) {
      Answer next = std::move(queued_.front());
      queued_.pop_front();
      return next;
    }
    // The responder is copied and called after the lock is released, so it can use this service
    // itself and a slow one does not hold up the test's calls.
    responder = responder_;
  }
  if (!responder) return Answer{404, "", "text/plain"};
  return responder(request);
}

}  // namespace zol
