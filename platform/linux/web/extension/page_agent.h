#pragma once
// The extension's side of one page (one web view of the host): the page's
// configuration from the host, the file loads it may make, and the messages it sends
// to the host. Runs on the web process's main thread; owned by its WebKitWebPage.

#include <webkit2/webkit-web-extension.h>

#include <string>
#include <vector>

#include "platform/linux/web/extension/file_read_access.h"

namespace zol::web::extension {

class PageAgent {
 public:
  // Gives `page` an agent configured from `config` (a{sv}, may be null: nothing granted).
  static void attach(WebKitWebPage* page, GVariant* config);
  // The page's agent; null for a page of no host.
  static PageAgent* of(WebKitWebPage* page);

  PageAgent(const PageAgent&) = delete;
  PageAgent& operator=(const PageAgent&) = delete;

  const std::vector<std::string>& handlerNames() const { return handlers_; }
  // Sends a user message to the page's web view; a floating `parameters` is consumed.
  void send(const char* name, GVariant* parameters);

 private:
  explicit PageAgent(WebKitWebPage* page) : page_(page) {}
  void applyConfig(GVariant* config);
  static gboolean onSendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse*, gpointer data);
  static gboolean onUserMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer data);

  WebKitWebPage* page_;  // owns this agent
  FileReadAccess readAccess_;
  std::vector<std::string> handlers_;
};

}  // namespace zol::web::extension
