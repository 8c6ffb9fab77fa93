#pragma once
// Loads the host's web-process extension into WebKit's web processes and keeps the
// configuration each page of it needs. Main thread only; owned by the engine, which
// outlives its views.
//
// The module is looked for in lib/zolhost/web-extensions next to the executable's
// directory (an installed zolhost, or zolhost in its build tree) and in the build
// tree it was built in (test programs).

#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zol::web::gtk {

struct ExtensionPageConfig {
  // The file or directory the page's file loads may read; none: no file at all.
  std::optional<std::string> readAccess;
  std::vector<std::string> handlerNames;
};

class WebExtensionHost {
 public:
  WebExtensionHost();
  ~WebExtensionHost();
  WebExtensionHost(const WebExtensionHost&) = delete;
  WebExtensionHost& operator=(const WebExtensionHost&) = delete;

  // False when the module was not found (logged once): frames cannot be told apart
  // and file loads cannot be confined.
  bool available() const { return directory_.has_value(); }
  // Loads the extension into every web process `context` starts from now on.
  void attach(WebKitWebContext* context);
  // Turns on in a view's settings what the extension relies on.
  void prepareSettings(WebKitSettings* settings) const;

  // Sends `config` to the view's page and keeps it for web processes started later
  // (WebKit may move a page to a new process).
  void configurePage(WebKitWebView* view, ExtensionPageConfig config);
  void forgetPage(WebKitWebView* view);

 private:
  GVariant* initializationData() const;

  std::optional<std::filesystem::path> directory_;
  WebKitFeature* navigationAPI_ = nullptr;  // to turn on, when WebKit has it off
  std::map<guint64, ExtensionPageConfig> pages_;
};

}  // namespace zol::web::gtk
