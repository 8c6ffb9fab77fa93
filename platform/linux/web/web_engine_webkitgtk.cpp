/*
 * Builds the WebKitGTK engine behind the module's C entry point, which initialises GTK and hands
 * back an engine or an error. The engine creates its data manager and shared context with the
 * first view. Views either join that context or get one of their own on the same data manager, so
 * separate process pools still share cookies and site data. Both kinds of context go through the
 * same preparation before a view is made on them.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <mutex>
#include <type_traits>

#include "platform/linux/web/gobject_ref.h"
#include "platform/linux/web/web_engine_module.h"
#include "platform/linux/web/webkitgtk_downloads.h"
#include "platform/linux/web/webkitgtk_user_content_controller.h"
#include "platform/linux/web/webkitgtk_web_extension_host.h"
#include "platform/linux/web/webkitgtk_web_view.h"
#include "platform/web_engine.h"

namespace zol::web {

namespace {

class WebKitGtkEngine final : public WebEngine {
 public:
  explicit WebKitGtkEngine(const WebEngineConfig& config) : config_(config) {}

  std::shared_ptr<UserContentController> createUserContentController() override {
    return std::make_shared<gtk::WebKitUserContentController>();
  }

  std::unique_ptr<WebEngineView> createView(const WebViewConfiguration& configuration) override {
    auto controller = std::dynamic_pointer_cast<gtk::WebKitUserContentController>(configuration.userContentController);
    // The cast gives null both for a missing controller and for one of another implementation;
    // either way the view gets a fresh one.
    if (!controller) controller = std::make_shared<gtk::WebKitUserContentController>();
    gtk::GObjectPtr<WebKitWebContext> ownPool;
    // Needed even when the view gets its own pool: this call also creates dataManager_, which the
    // branch below passes on.
    WebKitWebContext* context = sharedContext();
    if (!configuration.sharedProcessPool) {
      ownPool = gtk::adoptRef(webkit_web_context_new_with_website_data_manager(dataManager_.get()));
      context = ownPool.get();
      prepareContext(context);
    }
    return std::make_unique<gtk::WebKitEngineView>(context, configuration, std::move(controller), extensionHost_,
                                                   config_.viewWidth, config_.viewHeight);
  }

 private:
  // The shared process pool, made on first use.
  WebKitWebContext* sharedContext() {
    if (sharedContext_) return sharedContext_.get();
    std::string data = config_.dataDirectory.string();
    std::string cache = config_.cacheDirectory.string();
    // An empty path is passed as null rather than as an empty string, which leaves the choice of
    // directory to WebKit.
    dataManager_ = gtk::adoptRef(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.empty() ? nullptr : data.c_str(),
                     "base-cache-directory", cache.empty() ? nullptr : cache.c_str(), nullptr)));
    // Without a data directory there is no cookie file, and cookies last no longer than the
    // process.
    if (!data.empty()) {
      std::string cookies = (config_.dataDirectory / "cookies.sqlite").string();
      webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(dataManager_.get()),
                                                   cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    sharedContext_ = gtk::adoptRef(webkit_web_context_new_with_website_data_manager(dataManager_.get()));
    webkit_web_context_set_cache_model(sharedContext_.get(), WEBKIT_CACHE_MODEL_WEB_BROWSER);
    prepareContext(sharedContext_.get());
    return sharedContext_.get();
  }

  void prepareContext(WebKitWebContext* context) {
    extensionHost_.attach(context);
    gtk::refuseDownloads(context);
  }

  WebEngineConfig config_;
  // Declared before sharedContext_ and so destroyed after that reference is released.
  gtk::WebExtensionHost extensionHost_;
  gtk::GObjectPtr<WebKitWebsiteDataManager> dataManager_;
  gtk::GObjectPtr<WebKitWebContext> sharedContext_;
};

Expected<std::unique_ptr<WebEngine>> createWebKitGtkEngine(const WebEngineConfig& config) {
  static std::once_flag initialised;
  static bool available = false;
  // The check variant returns false where gtk_init would end the process. The outcome is kept, so
  // after one failure later calls return the same error without trying again.
  std::call_once(initialised, [] { available = gtk_init_check(nullptr, nullptr); });
  if (!available) return unexpected(Error::make("WebEngine", 1, "GTK could not be initialised (no display?)"));
  return std::unique_ptr<WebEngine>(std::make_unique<WebKitGtkEngine>(config));
}

}  // namespace

}  // namespace zol::web

extern "C" __attribute__((visibility("default"))) void zol_web_engine_create(
    const zol::web::WebEngineConfig& config, zol::Expected<std::unique_ptr<zol::web::WebEngine>>* result) {
  // The loader finds this function by its name alone, so a signature that drifted from the shared
  // type would otherwise go unnoticed until the call.
  static_assert(std::is_same_v<decltype(zol_web_engine_create), zol::web::WebEngineModuleEntry>);
  *result = zol::web::createWebKitGtkEngine(config);
}
