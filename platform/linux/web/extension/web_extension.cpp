// The host's web-process extension: WebKit loads it into every web process of the
// host's views. It tells the host which frame each navigation and page message comes
// from, which origin asks for the camera, and refuses file loads outside a page's read
// access. See web_extension_protocol.h for what it exchanges with the host.

#include <webkit2/webkit-web-extension.h>

#include "platform/linux/web/extension/frame_glue.h"
#include "platform/linux/web/extension/page_agent.h"
#include "platform/linux/web/web_extension_protocol.h"

namespace zol::web::extension {
namespace {

namespace protocol = gtk::extension_protocol;

// The web process's one extension; lives as long as the process.
struct ExtensionState {
  bool hideNavigationAPI = false;
  GVariant* pages = nullptr;  // a{ta{sv}} at start-up, or null
  WebKitScriptWorld* hostWorld = nullptr;
};

ExtensionState& state() {
  static ExtensionState* shared = new ExtensionState();
  return *shared;
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  GVariant* config = nullptr;
  if (state().pages) {
    config = g_variant_lookup_value(state().pages, std::to_string(webkit_web_page_get_id(page)).c_str(),
                                    G_VARIANT_TYPE_VARDICT);
  }
  PageAgent::attach(page, config);
  if (config) g_variant_unref(config);
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!PageAgent::of(page)) return;
  if (world == webkit_script_world_get_default())
    installPageWorldGlue(page, frame, state().hostWorld, state().hideNavigationAPI);
  else if (world == state().hostWorld)
    installHostWorldGlue(page, frame, state().hostWorld);
}

}  // namespace
}  // namespace zol::web::extension

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
  using namespace zol::web::extension;
  auto& shared = state();
  auto* init = const_cast<GVariant*>(data);
  if (init && g_variant_is_of_type(init, G_VARIANT_TYPE_VARDICT)) {
    gboolean hide = FALSE;
    if (g_variant_lookup(init, protocol::kInitHideNavigationAPI, "b", &hide)) shared.hideNavigationAPI = hide;
    shared.pages = g_variant_lookup_value(init, protocol::kInitPages, G_VARIANT_TYPE("a{sa{sv}}"));
  }
  shared.hostWorld = webkit_script_world_new_with_name("zol-frames");
  g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(onWindowObjectCleared),
                   nullptr);
  g_signal_connect(shared.hostWorld, "window-object-cleared", G_CALLBACK(onWindowObjectCleared), nullptr);
}
