/*
 * Finds the web-process extension module on disk, tells WebKit to load it and hands it the
 * configuration of the pages. A page's configuration travels two ways: as a message to the page
 * when it changes, and inside the initialization data of web processes that start later, built
 * from the same stored map. Without the module, attach() and prepareSettings() do nothing. The
 * object must outlive the contexts it is attached to, as their signal carries a plain pointer to
 * it.
 */
#include "platform/linux/web/webkitgtk_web_extension_host.h"

#include <unistd.h>

#include <system_error>

#include "platform/linux/web/web_extension_protocol.h"
#include "platform/log.h"

namespace zol::web::gtk {

namespace protocol = extension_protocol;

namespace {

std::optional<std::filesystem::path> findModuleDirectory() {
  std::vector<std::filesystem::path> candidates;
  std::error_code error;
  // For an executable /opt/app/bin/zolhost, the first candidate is
  // /opt/app/lib/zolhost/web-extensions. The error_code overloads keep a failed lookup from
  // throwing.
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) candidates.push_back(executable.parent_path().parent_path() / "lib" / "zolhost" / "web-extensions");
#ifdef ZOL_WEB_EXTENSION_BUILD_DIR
  candidates.emplace_back(ZOL_WEB_EXTENSION_BUILD_DIR);
#endif
  // The first directory that holds the module wins, so the place beside the executable comes
  // before the build tree.
  for (const auto& directory : candidates) {
    if (std::filesystem::is_regular_file(directory / protocol::kModuleFileName, error)) return directory;
  }
  log::error("WebView", std::string("The web-process extension ") + protocol::kModuleFileName +
                            " was not found; sub-frames cannot be told from the main frame and file pages are not "
                            "loaded");
  return std::nullopt;
}

// Returns a floating variant, which the message or builder it is passed to takes over. The read
// access key is left out when there is no grant, while the handler list is present even when
// empty.
GVariant* pageConfigVariant(const ExtensionPageConfig& config) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  if (config.readAccess)
    g_variant_builder_add(&builder, "{sv}", protocol::kConfigReadAccess, g_variant_new_string(config.readAccess->c_str()));
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE_STRING_ARRAY);
  for (const auto& name : config.handlerNames) g_variant_builder_add(&names, "s", name.c_str());
  g_variant_builder_add(&builder, "{sv}", protocol::kConfigHandlers, g_variant_builder_end(&names));
  return g_variant_builder_end(&builder);
}

}  // namespace

WebExtensionHost::WebExtensionHost() : directory_(findModuleDirectory()) {
  // The feature gets its own reference because the list that owns it is released at the end. It
  // stays null when WebKit has the feature on by default, so there is nothing to turn on.
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    // Its navigate event is the one signal of a frame about to navigate that comes
    // before WebKit's policy decision; pages do not get the API (see the extension).
    if (g_str_equal(webkit_feature_get_identifier(feature), "NavigationAPI") &&
        !webkit_feature_get_default_value(feature))
      navigationAPI_ = webkit_feature_ref(feature);
  }
  webkit_feature_list_unref(features);
}

WebExtensionHost::~WebExtensionHost() {
  if (navigationAPI_) webkit_feature_unref(navigationAPI_);
}

void WebExtensionHost::attach(WebKitWebContext* context) {
  if (!directory_) return;
  // The data is built when WebKit is about to start a process, so it holds the pages as configured
  // at that moment, not at the time of attach().
  g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(+[](WebKitWebContext* starting, gpointer data) {
                     auto* self = static_cast<WebExtensionHost*>(data);
                     webkit_web_context_set_web_extensions_directory(starting, self->directory_->c_str());
                     webkit_web_context_set_web_extensions_initialization_user_data(starting,
                                                                                    self->initializationData());
                   }),
                   this);
}

void WebExtensionHost::prepareSettings(WebKitSettings* settings) const {
  if (navigationAPI_ && directory_) webkit_settings_set_feature_enabled(settings, navigationAPI_, TRUE);
}

void WebExtensionHost::configurePage(WebKitWebView* view, ExtensionPageConfig config) {
  // The message is built before the config is moved into the map; the other order would send an
  // emptied one.
  webkit_web_view_send_message_to_page(view, webkit_user_message_new(protocol::kPageConfig, pageConfigVariant(config)),
                                       nullptr, nullptr, nullptr);
  pages_[webkit_web_view_get_page_id(view)] = std::move(config);
}

void WebExtensionHost::forgetPage(WebKitWebView* view) { pages_.erase(webkit_web_view_get_page_id(view)); }

GVariant* WebExtensionHost::initializationData() const {
  GVariantBuilder pages;
  g_variant_builder_init(&pages, G_VARIANT_TYPE("a{sa{sv}}"));
  // Page ids become string keys, so page 7 is stored under "7". The @ in the format inserts the
  // finished dictionary as it is.
  for (const auto& [page, config] : pages_)
    g_variant_builder_add(&pages, "{s@a{sv}}", std::to_string(page).c_str(), pageConfigVariant(config));
  GVariantBuilder data;
  g_variant_builder_init(&data, G_VARIANT_TYPE_VARDICT);
  // Tells the extension to hide the API from pages just when the host is the one that has it
  // turned on.
  g_variant_builder_add(&data, "{sv}", protocol::kInitHideNavigationAPI, g_variant_new_boolean(navigationAPI_ != nullptr));
  g_variant_builder_add(&data, "{sv}", protocol::kInitPages, g_variant_builder_end(&pages));
  return g_variant_builder_end(&data);
}

}  // namespace zol::web::gtk
