/*
 * Screens requests before a transfer and looks up response headers. send() posts to the client's
 * queue either an InvalidRequest failure or a call to sendImpl, so both outcomes reach the caller
 * through the completion and not through a return value.
 */
#include "platform/https.h"

#include <algorithm>
#include <cctype>

namespace zol {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many bytes of b as a has; unsigned char
  // keeps std::tolower defined for bytes above 127.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& entry : headers)
    if (equalsIgnoringCase(entry.name, name)) return entry.value;
  return std::nullopt;
}

// The client must already be owned by a shared_ptr, or shared_from_this throws.
void HttpsClient::send(HttpRequest request, Completion completion) {
  const bool webAddress = startsWithIgnoringCase(request.url, "http://") || startsWithIgnoringCase(request.url, "https://");
  if (!webAddress || request.method.empty()) {
    Error error = Error::make(std::string(kHttpsErrorDomain), static_cast<long>(HttpsErrorCode::InvalidRequest),
                              webAddress ? "no request method" : "only http and https addresses are sent");
    // The lambda is not mutable, so its captured error is const and gets copied here.
    queue_->post([completion = std::move(completion), error = std::move(error)] { completion(unexpected(error)); });
    return;
  }
  // The transfer keeps the client alive until its completion ran.
  queue_->post([self = shared_from_this(), request = std::move(request), completion = std::move(completion)] {
    self->sendImpl(request, completion);
  });
}

}  // namespace zol
