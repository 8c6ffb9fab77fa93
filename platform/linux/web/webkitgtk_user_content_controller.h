#pragma once
// UserContentController on a WebKitUserContentManager. Main thread only.

#include <webkit2/webkit2.h>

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
  // The page URL reported with messages (WebKitGTK does not name the posting frame).
  void setFrameURLProvider(std::function<std::string()> provider) { frameURL_ = std::move(provider); }

 private:
  struct Registration {
    std::shared_ptr<MessageHandler> handler;
    gulong signalId = 0;
  };
  static void messageReceived(WebKitUserContentManager* manager, WebKitJavascriptResult* result, gpointer data);

  GObjectPtr<WebKitUserContentManager> manager_;
  std::vector<UserScript> scripts_;
  std::map<std::string, Registration> handlers_;
  std::function<std::string()> frameURL_;
};

}  // namespace zol::web::gtk
