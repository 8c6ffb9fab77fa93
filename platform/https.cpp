#include "platform/https.h"

#include <algorithm>
#include <cctype>

#include "platform/network_reachability.h"

namespace zol {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool holdsLineBreak(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

Error requestError(HttpsErrorCode code, std::string message) {
  return Error::make(std::string(kHttpsErrorDomain), static_cast<long>(code), std::move(message));
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& entry : headers)
    if (equalsIgnoringCase(entry.name, name)) return entry.value;
  return std::nullopt;
}

void HttpsClient::send(HttpRequest request, Completion completion) {
  const bool webAddress = startsWithIgnoringCase(request.url, "http://") || startsWithIgnoringCase(request.url, "https://");
  std::optional<Error> refused;
  if (!webAddress || request.method.empty())
    refused = requestError(HttpsErrorCode::InvalidRequest,
                           webAddress ? "no request method" : "only http and https addresses are sent");
  for (const auto& header : request.headers)
    if (!refused && (holdsLineBreak(header.name) || holdsLineBreak(header.value)))
      refused = requestError(HttpsErrorCode::InvalidRequest, "a request header holds a line break");
  if (!refused && reachability_ && !reachability_->isReachable())
    refused = requestError(HttpsErrorCode::CannotConnect, "The Internet connection appears to be offline.");
  if (refused) {
    queue_->post([completion = std::move(completion), error = std::move(*refused)] { completion(unexpected(error)); });
    return;
  }
  // The transfer keeps the client alive until its completion ran.
  queue_->post([self = shared_from_this(), request = std::move(request), completion = std::move(completion)] {
    self->sendImpl(request, completion);
  });
}

}  // namespace zol
