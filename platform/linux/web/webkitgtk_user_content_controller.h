#pragma once
// UserContentController on a WebKitUserContentManager. Main thread only.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/web/gobject_ref.h"
#include "platform/web_engine.h"

namespace zol::web::gtk {

class WebKitUserContentController final : public UserContentController {
 public:
  WebKitUserContentController();
  ~WebKitUserContentController() override;

  void addUserScript(const UserScript& script) override;
  void removeAllUserScripts() override;
  std::vector<UserScript> userScripts() const override { return scripts_; }
  void addScriptMessageHandler(const std::string& name, MessageHandler handler) override;
  void removeScriptMessageHandler(const std::string& name) override;
  bool hasScriptMessageHandler(const std::string& name) const override;

  WebKitUserContentManager* manager() const { return manager_.get(); }
  // A script of the host's own (in a world of its own): it stays when the page's
  // scripts are removed.
  void addHostScript(WebKitUserScript* script);
  std::vector<std::string> handlerNames() const;
  // Hands a message the web-process extension relayed, with its frame's URL, to the
  // handler of its name (none: dropped).
  void deliver(const ScriptMessage& message);
  // `changed` runs after each handler is added or removed, until stopObserving.
  using ObserverId = std::uint64_t;
  ObserverId observeHandlerNames(std::function<void()> changed);
  void stopObserving(ObserverId id);

 private:
  struct Registration {
    std::shared_ptr<MessageHandler> handler;
    gulong signalId = 0;
  };
  static void messageReceived(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data);

  GObjectPtr<WebKitUserContentManager> manager_;
  std::vector<UserScript> scripts_;
  std::vector<std::shared_ptr<WebKitUserScript>> hostScripts_;
  void handlerNamesChanged();

  std::map<std::string, Registration> handlers_;
  std::map<ObserverId, std::function<void()>> observers_;
  ObserverId nextObserver_ = 0;
};

}  // namespace zol::web::gtk
