/*
 * Installs a top-frame script and a message handler in the host's world, then turns the JSON-like
 * messages they exchange into listener calls. The script compares new metrics with the last ones
 * posted, so repeated events at an unchanged position send nothing. A text field's focus counts as
 * the user's while the page has user activation or within 1000 ms of trusted input: a key press
 * 400 ms earlier qualifies. The handler is registered before the script is added, because the
 * script gives up for good in a document where it finds no handler.
 */
#include "platform/linux/web/page_state_reporter.h"

#include <jsc/jsc.h>

#include "platform/value.h"

namespace zol::web::gtk {

namespace {
// The script looks the handler up under this same name as a literal, so a rename must change both,
// or the script finds no handler and stays silent.
constexpr const char* kHandlerName = "zolPageState";

// Reads positions live when it reports, so a report never carries a stale position.
constexpr const char* kScript = R"JS((function () {
  if (window.__zolPageState) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.zolPageState;
  if (!handler) return;
  var last = '';
  function metrics() {
    var d = document.scrollingElement || document.documentElement;
    var v = window.visualViewport;
    return { kind: 'scroll', x: window.scrollX, y: window.scrollY, w: d ? d.scrollWidth : 0,
             h: d ? d.scrollHeight : 0, vw: window.innerWidth, vh: window.innerHeight, scale: v ? v.scale : 1 };
  }
  function report(force) {
    var m = metrics();
    var key = JSON.stringify(m);
    if (key === last && force !== true) return;
    last = key;
    handler.postMessage(m);
  }
  window.__zolPageState = { report: report };
  document.addEventListener('scroll', report, { capture: true, passive: true });
  window.addEventListener('resize', report);
  window.addEventListener('load', report);
  document.addEventListener('DOMContentLoaded', function () {
    report();
    if (window.ResizeObserver) new ResizeObserver(function () { report(); }).observe(document.documentElement);
  });
  var lastInput = -1e9;
  ['pointerdown', 'mousedown', 'touchstart', 'keydown'].forEach(function (type) {
    window.addEventListener(type, function (e) { if (e.isTrusted) lastInput = performance.now(); }, true);
  });
  var notText = ['button', 'checkbox', 'radio', 'submit', 'reset', 'image', 'file', 'hidden', 'range', 'color'];
  function editable(e) {
    if (!e || e.disabled || e.readOnly) return false;
    if (e.isContentEditable || e.tagName === 'TEXTAREA' || e.tagName === 'SELECT') return true;
    return e.tagName === 'INPUT' && notText.indexOf((e.type || 'text').toLowerCase()) < 0;
  }
  document.addEventListener('focusin', function (e) {
    if (!editable(e.target)) return;
    var activation = navigator.userActivation;
    var user = (activation && activation.isActive) || performance.now() - lastInput < 1000;
    handler.postMessage({ kind: 'focus', user: !!user });
  }, true);
  document.addEventListener('focusout', function (e) {
    if (editable(e.target)) handler.postMessage({ kind: 'blur' });
  }, true);
})();)JS";

// A missing key or a non-number reads as 0, so one bad field does not discard the whole report.
double number(const Value& message, const char* key) {
  auto found = message.find(key);
  return found != message.end() && found->is_number() ? found->get<double>() : 0;
}
}  // namespace

// Passing the literal true skips the comparison with the last report. Event listeners pass their
// event object in the same parameter, which is why the script tests for true itself. The leading
// check makes this harmless in a document without the script, and the closing true gives the
// evaluation a plain result.
const char* PageStateReporter::reportNowScript() {
  return "window.__zolPageState && window.__zolPageState.report(true); true";
}

PageStateReporter::PageStateReporter(WebKitUserContentController& controller, Listener listener)
    : manager_(controller.manager()), listener_(std::move(listener)) {
  // Registration fails when the name is already taken in this world; the result is kept so that
  // the destructor does not unregister someone else's handler.
  registered_ = webkit_user_content_manager_register_script_message_handler_in_world(manager_, kHandlerName, kWorld);
  // The signal detail after the colons limits the callback to this handler's messages; other
  // handlers share the manager.
  std::string signal = std::string("script-message-received::") + kHandlerName;
  signalId_ = g_signal_connect(manager_, signal.c_str(), G_CALLBACK(&PageStateReporter::messageReceived), this);
  WebKitUserScript* script =
      webkit_user_script_new_for_world(kScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  controller.addHostScript(script);
  webkit_user_script_unref(script);
}

// The signal carries a bare pointer to this object, so it must be disconnected before the members
// go. The manager is used here too and must still be alive.
PageStateReporter::~PageStateReporter() {
  g_signal_handler_disconnect(manager_, signalId_);
  if (registered_) webkit_user_content_manager_unregister_script_message_handler_in_world(manager_, kHandlerName, kWorld);
}

void PageStateReporter::messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* self = static_cast<PageStateReporter*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!value || !jsc_value_is_object(value)) return;
  char* json = jsc_value_to_json(value, 0);
  // Parsing runs without exceptions: malformed text gives a discarded value and a failed
  // conversion gives null, and both stop at the object check below.
  Value message = json ? Value::parse(json, nullptr, false) : Value();
  g_free(json);
  if (!message.is_object()) return;
  std::string kind = message.value("kind", "");
  // Each kind also requires its callback to be set; a message whose callback is empty, or whose
  // kind is unknown, is dropped.
  if (kind == "scroll" && self->listener_.scrolled) {
    PageScrollMetrics metrics{number(message, "x"),  number(message, "y"),  number(message, "w"),
                              number(message, "h"),  number(message, "vw"), number(message, "vh"),
                              number(message, "scale")};
    self->listener_.scrolled(metrics);
  } else if (kind == "focus" && self->listener_.focused) {
    self->listener_.focused(message.value("user", false));
  } else if (kind == "blur" && self->listener_.blurred) {
    self->listener_.blurred();
  }
}

}  // namespace zol::web::gtk
