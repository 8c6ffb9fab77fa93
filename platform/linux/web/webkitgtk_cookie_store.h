/*
 * Declares a cookie store that puts the CookieStore interface on a WebKitCookieManager, with a
 * signal handler id and a table of observers kept beside the manager.
 */
#pragma once
// CookieStore on a WebKitCookieManager. Main thread only. Completions still pending
// when the store is destroyed are dropped.

#include <webkit2/webkit2.h>

#include <map>
#include <memory>

#include "platform/linux/web/gobject_ref.h"
#include "platform/web_engine.h"

namespace zol::web::gtk {

class WebKitCookieStore final : public CookieStore {
 public:
  explicit WebKitCookieStore(WebKitCookieManager* manager);
  ~WebKitCookieStore() override;

  void setCookie(const HTTPCookie& cookie, std::function<void()> completion) override;
  void getAllCookies(std::function<void(std::vector<HTTPCookie>)> completion) override;
  void deleteCookie(const HTTPCookie& cookie, std::function<void()> completion) override;
  ObserverId addObserver(std::function<void()> changed) override;
  void removeObserver(ObserverId id) override;

 private:
  static void changed(WebKitCookieManager* manager, gpointer data);

  GObjectPtr<WebKitCookieManager> manager_;
  gulong changedSignal_ = 0;
  // A copy of the shared_ptr keeps a callback alive through its call, even if its entry is erased
  // meanwhile.
  std::map<ObserverId, std::shared_ptr<std::function<void()>>> observers_;
  ObserverId nextObserver_ = 1;
  // Code holding a weak_ptr to this flag sees it expire once the store is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zol::web::gtk
