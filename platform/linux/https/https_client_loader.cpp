// HttpsClient::create for programs: libcurl is opened with the first client, so that a
// run which never reaches the network does not map it at start.
#include <mutex>

#include "platform/linux/https/https_module.h"
#include "platform/linux/module/loadable_module.h"
#include "platform/log.h"

namespace zol {
namespace {

// Without the module every request fails instead of the host stopping.
class UnavailableHttpsClient final : public HttpsClient {
 public:
  UnavailableHttpsClient(Config config, Error reason) : HttpsClient(std::move(config)), reason_(std::move(reason)) {}

 private:
  void sendImpl(const HttpRequest&, const Completion& completion) override {
    completion(unexpected(Error::make(std::string(kHttpsErrorDomain), static_cast<long>(HttpsErrorCode::TransferFailed),
                                      "no HTTPS client: " + reason_.describe())));
  }
  Error reason_;
};

Expected<HttpsModuleEntry*> loadEntry() {
  return LoadableModule::openEntry<HttpsModuleEntry>(kHttpsModuleFile, kHttpsModuleEntry);
}

}  // namespace

std::shared_ptr<HttpsClient> HttpsClient::create(Config config) {
  static std::once_flag loaded;
  static Expected<HttpsModuleEntry*> entry = unexpected(Error::make("module", 0, "not loaded"));
  std::call_once(loaded, [] {
    entry = loadEntry();
    if (!entry) log::error("HttpsClient", "No HTTPS client: " + entry.error().describe());
  });
  if (!entry) return std::make_shared<UnavailableHttpsClient>(std::move(config), entry.error());
  return (*entry)(std::move(config));
}

}  // namespace zol
