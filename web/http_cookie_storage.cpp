/*
 * Keeps cookies in a vector guarded by a mutex and mirrors those with an expiry to a JSON file.
 * The constructor reads the file once; from then on memory is the authority, and a save rewrites
 * the whole file. Reading filters out cookies that have expired since they were stored, without
 * removing them. load takes no lock because it runs only from the constructor.
 */
#include "web/http_cookie_storage.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>

#include "platform/log.h"
#include "platform/value.h"

namespace zol::web {

namespace {

std::int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A cookie without an expiry is a session cookie and does not expire by time. The limit is
// inclusive: an expiry of 100 has passed once now is 100.
bool expired(const HTTPCookie& cookie, std::int64_t now) { return cookie.expires && *cookie.expires <= now; }

// The cookie must have an expiry, since it is dereferenced unchecked; save filters for that.
Value toValue(const HTTPCookie& cookie) {
  return Value{{"name", cookie.name},       {"value", cookie.value},   {"domain", cookie.domain},
               {"path", cookie.path},       {"expires", *cookie.expires}, {"secure", cookie.secure},
               {"httpOnly", cookie.httpOnly}, {"sameSite", cookie.sameSite}};
}

HTTPCookie fromValue(const Value& value) {
  HTTPCookie cookie;
  cookie.name = value.value("name", "");
  cookie.value = value.value("value", "");
  cookie.domain = value.value("domain", "");
  cookie.path = value.value("path", "/");
  if (value.contains("expires") && value["expires"].is_number()) cookie.expires = value["expires"].get<std::int64_t>();
  cookie.secure = value.value("secure", false);
  cookie.httpOnly = value.value("httpOnly", false);
  cookie.sameSite = value.value("sameSite", "");
  return cookie;
}

}  // namespace

HTTPCookieStorage& HTTPCookieStorage::sharedStorage(const Container& container) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, std::unique_ptr<HTTPCookieStorage>> storages;
  // Holding the lock through construction keeps two first callers from loading the same file
  // twice.
  std::lock_guard lock(mutex);
  auto file = container.directory(SearchPathDirectory::Library) / "Cookies" / "Cookies.json";
  auto& storage = storages[file];
  if (!storage) storage = std::make_unique<HTTPCookieStorage>(file);
  return *storage;
}

HTTPCookieStorage::HTTPCookieStorage(std::filesystem::path file) : file_(std::move(file)) { load(); }

std::vector<HTTPCookie> HTTPCookieStorage::cookies() const {
  std::lock_guard lock(mutex_);
  std::vector<HTTPCookie> result;
  auto now = nowSeconds();
  std::copy_if(cookies_.begin(), cookies_.end(), std::back_inserter(result),
               [now](const HTTPCookie& cookie) { return !expired(cookie, now); });
  return result;
}

void HTTPCookieStorage::setCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  auto same = [&](const HTTPCookie& stored) { return stored.sameIdentity(cookie); };
  auto existing = std::find_if(cookies_.begin(), cookies_.end(), same);
  // Read before the erase below invalidates the iterator. When a session cookie replaces a
  // persistent one, the file must still be rewritten, or the old cookie would come back on the
  // next run.
  bool wasPersistent = existing != cookies_.end() && existing->expires;
  if (existing != cookies_.end()) {
    // Setting an identical cookie again costs no disk write.
    if (*existing == cookie) return;
    cookies_.erase(existing);
  }
  if (!expired(cookie, nowSeconds())) cookies_.push_back(cookie);
  if (wasPersistent || cookie.expires) save();
}

void HTTPCookieStorage::deleteCookie(const HTTPCookie& cookie) {
  std::lock_guard lock(mutex_);
  auto before = cookies_.size();
  std::erase_if(cookies_, [&](const HTTPCookie& stored) { return stored.sameIdentity(cookie); });
  if (cookies_.size() != before) save();
}

void HTTPCookieStorage::removeAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
  save();
}

void HTTPCookieStorage::load() {
  std::ifstream input(file_);
  if (!input) return;
  // With exceptions turned off, malformed text gives a discarded value, which is not an array and
  // so takes the error branch.
  Value stored = Value::parse(input, nullptr, false);
  if (!stored.is_array()) {
    log::error("HTTPCookieStorage", "Unreadable cookie file " + file_.string() + "; starting empty");
    return;
  }
  auto now = nowSeconds();
  for (const auto& entry : stored) {
    if (!entry.is_object()) continue;
    HTTPCookie cookie = fromValue(entry);
    if (!cookie.name.empty() && !expired(cookie, now)) cookies_.push_back(std::move(cookie));
  }
}

void HTTPCookieStorage::save() const {
  // Session cookies end with the run, as on the phone.
  Value stored = Value::array();
  for (const auto& cookie : cookies_)
    if (cookie.expires) stored.push_back(toValue(cookie));
  std::error_code error;
  // A failure here is not reported by itself; if the directory is absent, opening the temporary
  // file fails and that is logged.
  std::filesystem::create_directories(file_.parent_path(), error);
  auto temporary = file_;
  temporary += ".tmp";
  {
    // Writing beside the target and renaming over it leaves the previous file in place until the
    // new text is written. The scope closes the stream, flushing it, before the rename.
    std::ofstream output(temporary, std::ios::trunc);
    output << stored.dump(-1, ' ', false, Value::error_handler_t::replace);
    if (!output) {
      log::error("HTTPCookieStorage", "Could not write " + temporary.string());
      return;
    }
  }
  std::filesystem::rename(temporary, file_, error);
  if (error) log::error("HTTPCookieStorage", "Could not replace " + file_.string() + ": " + error.message());
}

}  // namespace zol::web
