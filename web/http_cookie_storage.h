#pragma once
// The application's shared HTTP cookie storage (NSHTTPCookieStorage): cookies kept
// in memory and, those with an expiry date, in Library/Cookies/Cookies.json of the
// container so they outlive the run. Thread-safe.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/foundation/container.h"
#include "platform/web/web_types.h"

namespace zol::web {

class HTTPCookieStorage {
 public:
  // One storage per container for the life of the process, loaded on first use.
  static HTTPCookieStorage& sharedStorage(const Container& container);

  explicit HTTPCookieStorage(std::filesystem::path file);
  HTTPCookieStorage(const HTTPCookieStorage&) = delete;
  HTTPCookieStorage& operator=(const HTTPCookieStorage&) = delete;

  // The cookies not yet expired.
  std::vector<HTTPCookie> cookies() const;
  // Replaces a cookie of the same name, domain and path; an expired one removes it.
  void setCookie(const HTTPCookie& cookie);
  void deleteCookie(const HTTPCookie& cookie);
  void removeAllCookies();

 private:
  void load();
  void save() const;  // callers hold mutex_

  std::filesystem::path file_;
  mutable std::mutex mutex_;
  std::vector<HTTPCookie> cookies_;
};

}  // namespace zol::web
