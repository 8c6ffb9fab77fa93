/*
 * Runs HTTP requests through libcurl's blocking easy interface and offers the client through one
 * exported function with an unmangled name. A request gets its own easy handle, which is
 * configured, run to its end on the calling thread and then destroyed. Meanwhile the two callbacks
 * fill a local HttpResponse. The completion is called exactly once, before sendImpl returns, with
 * either that response or an error mapped from curl's code. An HTTP status such as 404 still
 * counts as a response, because only a failed transfer becomes an error.
 */
#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <type_traits>

#include "platform/https.h"
#include "platform/linux/https/https_module.h"
#include "platform/log.h"

namespace zol {
namespace {

constexpr std::string_view kLogCategory = "HttpsClient";

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// curl may deliver one body in many pieces, so each piece is appended. Returning a number other
// than the one received would make curl abort the transfer.
std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

std::size_t appendHeader(char* data, std::size_t size, std::size_t count, void* target) {
  std::string_view line(data, size * count);
  auto* headers = static_cast<std::vector<HttpHeader>*>(target);
  // A new status line starts a new header block (100 Continue, proxies).
  if (line.starts_with("HTTP/")) {
    headers->clear();
    return size * count;
  }
  const auto colon = line.find(':');
  // The blank line that closes a header block ends up here; its full size is still returned so
  // that the transfer goes on.
  if (colon == std::string_view::npos) return size * count;
  auto trim = [](std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    return std::string(text);
  };
  headers->push_back({trim(line.substr(0, colon)), trim(line.substr(colon + 1))});
  return size * count;
}

HttpsErrorCode errorCodeFor(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpsErrorCode::CannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpsErrorCode::TimedOut;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return HttpsErrorCode::InvalidRequest;
    default:
      return HttpsErrorCode::TransferFailed;
  }
}

class CurlHttpsClient final : public HttpsClient {
 public:
  explicit CurlHttpsClient(Config config) : HttpsClient(std::move(config)) {
    // Global setup has to precede the first easy handle, and call_once makes clients constructed
    // at the same time wait for it.
    static std::once_flag initialised;
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  }

 protected:
  void sendImpl(const HttpRequest& request, const Completion& completion) override {
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
      completion(unexpected(failure(HttpsErrorCode::TransferFailed, "cannot create a transfer")));
      return;
    }
    std::unique_ptr<curl_slist, ListDeleter> headerList;
    for (const auto& header : request.headers) {
      const std::string line = header.name + ": " + header.value;
      // curl copies the text, so line may go out of scope. On failure it returns null and leaves
      // the old list alone, which headerList still owns and frees.
      curl_slist* extended = curl_slist_append(headerList.get(), line.c_str());
      if (!extended) {
        completion(unexpected(failure(HttpsErrorCode::TransferFailed, "cannot build the request headers")));
        return;
      }
      (void)headerList.release();
      // The extended list contains the old one, so ownership was released first; a reset alone
      // would free the nodes just extended.
      headerList.reset(extended);
    }
    // curl adds "Expect: 100-continue" to larger bodies; peers need not speak it.
    curl_slist* noExpect = curl_slist_append(headerList.release(), "Expect:");
    headerList.reset(noExpect);

    HttpResponse response;
    CURL* handle = easy.get();
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed: a 302 reaches the caller as a response with its Location header.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for timeouts, which would be unsafe in a process with several
    // threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // curl reads this as whole seconds for the entire transfer, connecting included; zero means no
    // limit.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // A custom method changes only the word sent, so without this curl would wait for a body that
    // a HEAD response never has.
    if (request.method == "HEAD") curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT" || request.method == "PATCH" ||
        request.method == "DELETE") {
      // curl keeps this pointer without copying, which works because request outlives the blocking
      // transfer below. The explicit size lets bodies contain zero bytes and makes an empty POST
      // announce a length of 0.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body.data());
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headerList.get());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, appendHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response.headers);

    const CURLcode result = curl_easy_perform(handle);
    if (result != CURLE_OK) {
      // The address may carry identifiers; the method and curl's reason are enough.
      log::debug(kLogCategory, request.method + " failed: " + curl_easy_strerror(result));
      completion(unexpected(failure(errorCodeFor(result), curl_easy_strerror(result))));
      return;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &response.status);
    completion(std::move(response));
  }

 private:
  static Error failure(HttpsErrorCode code, std::string message) {
    return Error::make(std::string(kHttpsErrorDomain), static_cast<long>(code), std::move(message));
  }
};

}  // namespace
}  // namespace zol

extern "C" __attribute__((visibility("default"))) std::shared_ptr<zol::HttpsClient> zol_https_client_create(
    zol::HttpsClient::Config config) {
  // A lookup by name carries no type, so this stops the build if the signature drifts from the one
  // callers use.
  static_assert(std::is_same_v<decltype(zol_https_client_create), zol::HttpsModuleEntry>);
  return std::make_shared<zol::CurlHttpsClient>(std::move(config));
}
