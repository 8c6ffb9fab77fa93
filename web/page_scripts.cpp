/*
 * Builds the JavaScript a page receives, as text, and decides which pieces a set of properties
 * calls for. Caller-supplied text enters either as a script of its own or, for data, as a JSON
 * literal, so that quotes and line breaks in it cannot end the surrounding string.
 * compilePageScripts gathers the start-up scripts, while pageMessageScript builds a separate one
 * for a single message.
 */
#include "web/page_scripts.h"

#include "platform/value.h"

namespace zol::web {

namespace {
// A JSON string is a JavaScript string literal; invalid UTF-8 becomes U+FFFD instead
// of failing.
std::string jsonString(const std::string& text) {
  return Value(text).dump(-1, ' ', false, Value::error_handler_t::replace);
}
}  // namespace

// The wrappers call notify before the real history function, but the zero timeout delays the post
// until the current script has finished, when the new address is in place. Pushes and replacements
// report 'other', popstate reports 'backforward'.
std::string historyShimScript() {
  return std::string(
             "(function(history) {\n"
             "  function notify(type) {\n"
             "    setTimeout(function() {\n"
             "      window.webkit.messageHandlers.") +
         kHistoryHandlerName +
         ".postMessage(type)\n"
         "    }, 0)\n"
         "  }\n"
         "  function shim(f) {\n"
         "    return function pushState() {\n"
         "      notify('other')\n"
         "      return f.apply(history, arguments)\n"
         "    }\n"
         "  }\n"
         "  history.pushState = shim(history.pushState)\n"
         "  history.replaceState = shim(history.replaceState)\n"
         "  window.addEventListener('popstate', function() {\n"
         "    notify('backforward')\n"
         "  })\n"
         "})(window.history)\n";
}

// An existing object is kept and extended, so this script and injectedObjectScript can run in
// either order. String(data) means the handler receives text, whatever the page passes.
std::string bridgeScript() {
  const std::string name = kBridgeName;
  return "window." + name + " = window." + name + " || {};window." + name +
         ".postMessage = function (data) {  window.webkit.messageHandlers." + name +
         ".postMessage(String(data));};";
}

// The function returns the text itself, not a parsed object: {"a":1} is embedded as "{\"a\":1}",
// and the page has to parse it.
std::string injectedObjectScript(const std::string& text) {
  const std::string name = kBridgeName;
  return "window." + name + " = window." + name + " || {};window." + name +
         ".injectedObjectJson = function () {  return " + jsonString(text) + ";};";
}

std::string pageMessageScript(const std::string& message) {
  Value payload = Value::object();
  payload["data"] = message;
  return "window.dispatchEvent(new MessageEvent('message', " +
         payload.dump(-1, ' ', false, Value::error_handler_t::replace) + "));";
}

std::vector<UserScript> compilePageScripts(const WebContentProperties& properties) {
  std::vector<UserScript> scripts;
  // With Apple Pay enabled the page gets no scripts at all, not even the history shim.
  if (properties.enableApplePay) return scripts;
  auto frames = [](bool mainFrameOnly) {
    return mainFrameOnly ? UserScriptFrames::MainFrameOnly : UserScriptFrames::AllFrames;
  };
  scripts.push_back({historyShimScript(), UserScriptInjectionTime::AtDocumentStart, UserScriptFrames::MainFrameOnly});
  // The document-end script depends on messaging being enabled; the before-content script further
  // down does not.
  if (properties.messagingEnabled) {
    scripts.push_back({bridgeScript(), UserScriptInjectionTime::AtDocumentStart, UserScriptFrames::MainFrameOnly});
    if (!properties.injectedJavaScript.empty())
      scripts.push_back({properties.injectedJavaScript, UserScriptInjectionTime::AtDocumentEnd,
                         frames(properties.injectedJavaScriptForMainFrameOnly)});
  }
  if (!properties.injectedJavaScriptBeforeContentLoaded.empty())
    scripts.push_back({properties.injectedJavaScriptBeforeContentLoaded, UserScriptInjectionTime::AtDocumentStart,
                       frames(properties.injectedJavaScriptBeforeContentLoadedForMainFrameOnly)});
  // Tests for presence, not content, so an empty text still defines the function.
  if (properties.injectedJavaScriptObject)
    scripts.push_back({injectedObjectScript(*properties.injectedJavaScriptObject),
                       UserScriptInjectionTime::AtDocumentStart, UserScriptFrames::MainFrameOnly});
  return scripts;
}

}  // namespace zol::web
