/*
 * Runs cookie operations on WebKit's cookie manager and relays its change signal to registered
 * observers. Each operation packs the caller's completion with a weak token of the store into a
 * heap record that travels through WebKit's asynchronous call. The callback finishes the
 * operation, frees the record and calls the completion if the store still exists, so destroying
 * the store silences results still under way.
 */
#include "platform/linux/web/webkitgtk_cookie_store.h"

#include <vector>

#include "platform/linux/web/webkitgtk_conversions.h"

namespace zol::web::gtk {

namespace {
template <typename Completion>
struct Pending {
  // Expires with the store's token, letting a late callback find out without touching the store
  // itself.
  std::weak_ptr<bool> alive;
  Completion completion;
};
}  // namespace

// The manager is retained, so it is still valid when the destructor disconnects the signal that
// carries this bare pointer.
WebKitCookieStore::WebKitCookieStore(WebKitCookieManager* manager) : manager_(retainRef(manager)) {
  changedSignal_ = g_signal_connect(manager_.get(), "changed", G_CALLBACK(&WebKitCookieStore::changed), this);
}

WebKitCookieStore::~WebKitCookieStore() { g_signal_handler_disconnect(manager_.get(), changedSignal_); }

void WebKitCookieStore::setCookie(const HTTPCookie& cookie, std::function<void()> completion) {
  SoupCookie* soupCookie = soupCookieFrom(cookie);
  auto* pending = new Pending<std::function<void()>>{alive_, std::move(completion)};
  webkit_cookie_manager_add_cookie(
      manager_.get(), soupCookie, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes the record back at once, so it is freed on every path, including when the store is
        // gone.
        std::unique_ptr<Pending<std::function<void()>>> pending(static_cast<Pending<std::function<void()>>*>(data));
        // No error is collected, so the completion runs after a failure as well and is not told of
        // it.
        webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        if (!pending->alive.expired() && pending->completion) pending->completion();
      },
      pending);
  // WebKit copies the cookie during the call, so it can be freed while the operation is still
  // running.
  soup_cookie_free(soupCookie);
}

void WebKitCookieStore::getAllCookies(std::function<void(std::vector<HTTPCookie>)> completion) {
  using Completion = std::function<void(std::vector<HTTPCookie>)>;
  auto* pending = new Pending<Completion>{alive_, std::move(completion)};
  webkit_cookie_manager_get_all_cookies(
      manager_.get(), nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending<Completion>> pending(static_cast<Pending<Completion>*>(data));
        // A failure gives a null list, which the caller sees as an empty vector.
        GList* list = webkit_cookie_manager_get_all_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        std::vector<HTTPCookie> cookies;
        for (GList* item = list; item; item = item->next) cookies.push_back(cookieFrom(static_cast<SoupCookie*>(item->data)));
        // Frees the list and its cookies, which is possible because cookieFrom has copied their
        // strings.
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        if (!pending->alive.expired() && pending->completion) pending->completion(std::move(cookies));
      },
      pending);
}

void WebKitCookieStore::deleteCookie(const HTTPCookie& cookie, std::function<void()> completion) {
  SoupCookie* soupCookie = soupCookieFrom(cookie);
  auto* pending = new Pending<std::function<void()>>{alive_, std::move(completion)};
  webkit_cookie_manager_delete_cookie(
      manager_.get(), soupCookie, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending<std::function<void()>>> pending(static_cast<Pending<std::function<void()>>*>(data));
        webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        if (!pending->alive.expired() && pending->completion) pending->completion();
      },
      pending);
  soup_cookie_free(soupCookie);
}

CookieStore::ObserverId WebKitCookieStore::addObserver(std::function<void()> changed) {
  ObserverId id = nextObserver_++;
  // Held through a shared pointer so that changed() can keep an observer alive while it runs.
  observers_.emplace(id, std::make_shared<std::function<void()>>(std::move(changed)));
  return id;
}

void WebKitCookieStore::removeObserver(ObserverId id) { observers_.erase(id); }

void WebKitCookieStore::changed(WebKitCookieManager*, gpointer data) {
  auto* self = static_cast<WebKitCookieStore*>(data);
  // Observers are called from a copy, so one may add or remove observers without upsetting the
  // loop. If the first removes the second, the second still runs this once; one added meanwhile
  // waits for the next change. The store is not touched after the copy.
  std::vector<std::shared_ptr<std::function<void()>>> observers;
  for (auto& [id, observer] : self->observers_) observers.push_back(observer);
  for (auto& observer : observers) (*observer)();
}

}  // namespace zol::web::gtk
