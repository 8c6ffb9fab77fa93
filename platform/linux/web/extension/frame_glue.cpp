/*
 * Evaluates a script in a frame's page world and another in its host world, and hands them native
 * functions that report script messages, media captures and navigations to the host. Each native
 * function carries its own FrameLink, bound to one page and one frame. When a script calls it, the
 * link is turned into strong references and the PageAgent found on the page sends the message. If
 * the page, its agent or the frame is gone, nothing is sent and the script gets a harmless value
 * or none.
 */
#include "platform/linux/web/extension/frame_glue.h"

#include <jsc/jsc.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/web/extension/page_agent.h"
#include "platform/linux/web/web_extension_protocol.h"

namespace zol::web::extension {

namespace protocol = gtk::extension_protocol;

namespace {

// Captures what it uses before page scripts can change it.
constexpr const char* kPageWorldGlue = R"js((function (route, handlerNames, beginCapture, endCapture, hideNavigation) {
  'use strict';
  var apply = Reflect.apply;
  var then = Promise.prototype.then;
  var defineProperty = Object.defineProperty;
  if (hideNavigation) {
    ['navigation', 'Navigation', 'NavigateEvent', 'NavigationHistoryEntry', 'NavigationTransition',
     'NavigationDestination', 'NavigationCurrentEntryChangeEvent', 'NavigationActivation',
     'NavigationPrecommitController'].forEach(function (name) { delete window[name]; });
  }
  if (typeof UserMessageHandler === 'function' && window.webkit && window.webkit.messageHandlers) {
    var handlers = window.webkit.messageHandlers;
    var post = UserMessageHandler.prototype.postMessage;
    defineProperty(UserMessageHandler.prototype, 'postMessage', {
      value: {postMessage: function (body) {
        var names = handlerNames();
        for (var i = 0; i < names.length; ++i) {
          if (handlers[names[i]] === this) { route(names[i], body); return; }
        }
        return apply(post, this, arguments);
      }}.postMessage,
      writable: true, enumerable: true, configurable: true});
  }
  if (typeof MediaDevices === 'function') {
    ['getUserMedia', 'getDisplayMedia'].forEach(function (name) {
      var original = MediaDevices.prototype[name];
      if (typeof original !== 'function') return;
      var wrapper = {[name]: function () {
        var request = beginCapture();
        var ended = function () { endCapture(request); };
        var result;
        try { result = apply(original, this, arguments); } catch (error) { ended(); throw error; }
        try { apply(then, result, [ended, ended]); } catch (error) { ended(); }
        return result;
      }}[name];
      defineProperty(MediaDevices.prototype, name, {value: wrapper, writable: true, enumerable: true,
                                                    configurable: true});
    });
  }
}))js";

// Runs in the host's own world, out of the pages' reach. History changes of the
// document itself (pushState, replaceState) never ask WebKit's policy; traversals
// are decided before their event fires.
constexpr const char* kHostWorldGlue = R"js((function (announce) {
  'use strict';
  if (typeof navigation === 'undefined') return;
  navigation.addEventListener('navigate', function (event) {
    if (!event.isTrusted || event.navigationType === 'traverse') return;
    if (event.destination.sameDocument && !event.hashChange) return;
    // A window kept for the next document fires the previous document's listener too.
    if (event.zolAnnounced) return;
    Object.defineProperty(event, 'zolAnnounced', {value: true});
    announce(event.destination.url);
  });
}))js";

// What a native function needs at call time; both may be gone by then.
struct FrameLink {
  // Weak references, because the link lives as long as a script function does; strong ones would
  // let that function keep its own page and frame alive.
  explicit FrameLink(WebKitWebPage* page, WebKitFrame* frame) {
    g_weak_ref_init(&pageRef, page);
    g_weak_ref_init(&frameRef, frame);
  }
  ~FrameLink() {
    g_weak_ref_clear(&pageRef);
    g_weak_ref_clear(&frameRef);
  }
  // GObject records the address of each GWeakRef, so a link must stay where it was created and
  // cannot be copied.
  FrameLink(const FrameLink&) = delete;
  FrameLink& operator=(const FrameLink&) = delete;

  // Both strong references, or none.
  struct Held {
    WebKitWebPage* page = nullptr;
    WebKitFrame* frame = nullptr;
    PageAgent* agent = nullptr;
    // Each reference is released by itself, since the page may have died while the frame lives, or
    // the reverse.
    ~Held() {
      if (page) g_object_unref(page);
      if (frame) g_object_unref(frame);
    }
    // The page needs no test of its own: PageAgent::of returns null for a null page, so an agent
    // implies a page.
    explicit operator bool() const { return agent && frame; }
  };
  Held hold() {
    Held held;
    held.page = static_cast<WebKitWebPage*>(g_weak_ref_get(&pageRef));
    held.frame = static_cast<WebKitFrame*>(g_weak_ref_get(&frameRef));
    // The agent is borrowed from the page and stays valid only while `held.page` keeps that page
    // alive.
    held.agent = PageAgent::of(held.page);
    return held;
  }

  GWeakRef pageRef;
  GWeakRef frameRef;
  WebKitScriptWorld* hostWorld = nullptr;  // process-wide, never freed
};

void freeLink(gpointer data) { delete static_cast<FrameLink*>(data); }

std::string frameURI(WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  return uri ? uri : "";
}

// A message body as text: strings, numbers and truth values as themselves, other
// values as JSON, nothing for null and undefined.
std::string bodyText(JSCValue* body) {
  // Null and undefined are sorted out first, as conversion would turn them into the words "null"
  // and "undefined". A string avoids the JSON path because that would add quotes: "hi" is sent as
  // hi, while an object {a: 1} is sent as {"a":1}.
  if (!body || jsc_value_is_undefined(body) || jsc_value_is_null(body)) return {};
  char* text = jsc_value_is_string(body) || jsc_value_is_number(body) || jsc_value_is_boolean(body)
                   ? jsc_value_to_string(body)
                   : jsc_value_to_json(body, 0);
  // A conversion that yields no text counts as an empty body.
  std::string result = text ? text : "";
  g_free(text);
  return result;
}

// Called by the page-world postMessage with the name it matched. The script's arguments come first
// and the link last. The frame's URL is taken from the link and not from the script, so the caller
// has no say in it.
void route(const char* handler, JSCValue* body, gpointer data) {
  auto held = static_cast<FrameLink*>(data)->hold();
  if (!held || !handler) return;
  held.agent->send(protocol::kScriptMessage, g_variant_new(protocol::kScriptMessageFormat, handler,
                                                           bodyText(body).c_str(), frameURI(held.frame).c_str()));
}

// The script asks for the names at each post, so handlers from a later configuration work without
// installing the glue again. With the page or frame gone the list is empty, nothing matches, and
// the script falls back to the original postMessage.
GStrv handlerNames(gpointer data) {
  auto held = static_cast<FrameLink*>(data)->hold();
  GStrvBuilder* builder = g_strv_builder_new();
  if (held) {
    for (const auto& name : held.agent->handlerNames()) g_strv_builder_add(builder, name.c_str());
  }
  GStrv names = g_strv_builder_end(builder);
  g_strv_builder_unref(builder);
  return names;
}

// The host of the frame's origin, read in the host's world where pages cannot
// change `window.origin`; none for an opaque origin.
std::optional<std::string> originHost(WebKitFrame* frame, WebKitScriptWorld* hostWorld) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, hostWorld);
  if (!context) return std::nullopt;
  JSCValue* value = jsc_context_evaluate(context, "window.origin", -1);
  std::optional<std::string> host;
  if (value && jsc_value_is_string(value)) {
    char* origin = jsc_value_to_string(value);
    // An opaque origin reads as the string "null", not as a null value. It gives no host, whereas
    // a parsed origin without a host gives an empty string; beginCapture reports the two
    // differently.
    if (origin && !g_str_equal(origin, "null")) {
      if (GUri* uri = g_uri_parse(origin, G_URI_FLAGS_NONE, nullptr)) {
        const char* name = g_uri_get_host(uri);
        host = name ? name : "";
        g_uri_unref(uri);
      }
    }
    g_free(origin);
  }
  if (value) g_object_unref(value);
  // Clears an exception the evaluation may have left, so it does not stay pending in the context
  // the host script also uses.
  jsc_context_clear_exception(context);
  g_object_unref(context);
  return host;
}

// Returns the number that the script later passes to endCapture. The counter is shared by the
// frames of this process and starts at 1, so 0 never names a request. It advances even when
// nothing can be sent, and a double holds it exactly up to 2^53.
double beginCapture(gpointer data) {
  static guint64 nextRequest = 0;
  auto* link = static_cast<FrameLink*>(data);
  auto held = link->hold();
  guint64 request = ++nextRequest;
  if (!held) return static_cast<double>(request);
  // The origin is read at the time of the request, so it is that of the document now in the frame.
  auto host = originHost(held.frame, link->hostWorld);
  // The last value says whether there is a host at all, because the text is empty both for an
  // opaque origin and for an origin without a host.
  held.agent->send(protocol::kMediaCaptureBegan, g_variant_new(protocol::kMediaCaptureBeganFormat, request,
                                                               host ? host->c_str() : "", host.has_value()));
  return static_cast<double>(request);
}

void endCapture(double request, gpointer data) {
  auto held = static_cast<FrameLink*>(data)->hold();
  // Written as a negation so that NaN is refused too; `request <= 0` would let it through to the
  // integer cast, where it has no defined result.
  if (!held || !(request > 0)) return;
  held.agent->send(protocol::kMediaCaptureEnded,
                   g_variant_new(protocol::kMediaCaptureEndedFormat, static_cast<guint64>(request)));
}

void announce(const char* url, gpointer data) {
  auto held = static_cast<FrameLink*>(data)->hold();
  if (!held || !url) return;
  bool mainFrame = webkit_frame_is_main_frame(held.frame);
  const char* pageURI = webkit_web_page_get_uri(held.page);
  // A main frame's navigation replaces the main document, so the target itself is named. For a
  // subframe going to B inside page A, the main document stays A.
  std::string mainDocument = mainFrame ? url : (pageURI ? pageURI : "");
  held.agent->send(protocol::kNavigation,
                   g_variant_new(protocol::kNavigationFormat, mainFrame, url, mainDocument.c_str()));
}

// Wraps `callback` as a script function that owns a new FrameLink; freeLink deletes the link when
// the function is destroyed. The parameter types must match the callback's C signature, because
// the arguments are converted by them.
JSCValue* nativeFunction(JSCContext* context, WebKitWebPage* page, WebKitFrame* frame, WebKitScriptWorld* hostWorld,
                         GCallback callback, GType returnType, guint parameterCount, GType first = G_TYPE_NONE,
                         GType second = G_TYPE_NONE) {
  auto* link = new FrameLink(page, frame);
  link->hostWorld = hostWorld;
  // jsc_value_new_function is variadic and reads as many types as the count says, so each count
  // needs its own call.
  switch (parameterCount) {
    case 0: return jsc_value_new_function(context, nullptr, callback, link, freeLink, returnType, 0);
    case 1: return jsc_value_new_function(context, nullptr, callback, link, freeLink, returnType, 1, first);
    default: return jsc_value_new_function(context, nullptr, callback, link, freeLink, returnType, 2, first, second);
  }
}

// Evaluates `glue` (a function) and calls it with `arguments`; failures are warned
// about, never thrown into the page.
void runGlue(JSCContext* context, const char* glue, std::initializer_list<JSCValue*> arguments) {
  JSCValue* function = jsc_context_evaluate(context, glue, -1);
  if (function && jsc_value_is_function(function)) {
    std::vector<JSCValue*> list(arguments);
    JSCValue* result = jsc_value_function_callv(function, static_cast<guint>(list.size()), list.data());
    if (result) g_object_unref(result);
  }
  // Catches an exception from the evaluation as well as from the call. The message belongs to the
  // context's exception, so it is logged before the exception is cleared.
  if (JSCException* exception = jsc_context_get_exception(context)) {
    g_warning("zolhost web extension: frame set-up failed: %s", jsc_exception_get_message(exception));
    jsc_context_clear_exception(context);
  }
  if (function) g_object_unref(function);
  for (JSCValue* argument : arguments) g_object_unref(argument);
}

}  // namespace

void installPageWorldGlue(WebKitWebPage* page, WebKitFrame* frame, WebKitScriptWorld* hostWorld,
                          bool hideNavigationAPI) {
  JSCContext* context = webkit_frame_get_js_context(frame);
  if (!context) return;
  // The order must match the parameters of kPageWorldGlue. The body is passed as JSC_TYPE_VALUE,
  // unconverted, so that bodyText can still see its type.
  runGlue(context, kPageWorldGlue,
          {nativeFunction(context, page, frame, hostWorld, G_CALLBACK(route), G_TYPE_NONE, 2, G_TYPE_STRING,
                          JSC_TYPE_VALUE),
           nativeFunction(context, page, frame, hostWorld, G_CALLBACK(handlerNames), G_TYPE_STRV, 0),
           nativeFunction(context, page, frame, hostWorld, G_CALLBACK(beginCapture), G_TYPE_DOUBLE, 0),
           nativeFunction(context, page, frame, hostWorld, G_CALLBACK(endCapture), G_TYPE_NONE, 1, G_TYPE_DOUBLE),
           jsc_value_new_boolean(context, hideNavigationAPI)});
  g_object_unref(context);
}

// Script worlds have separate globals, so removing the Navigation API in the page world leaves it
// usable here. Where the API is not turned on, the script returns at once and no navigation is
// announced.
void installHostWorldGlue(WebKitWebPage* page, WebKitFrame* frame, WebKitScriptWorld* hostWorld) {
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, hostWorld);
  if (!context) return;
  runGlue(context, kHostWorldGlue,
          {nativeFunction(context, page, frame, hostWorld, G_CALLBACK(announce), G_TYPE_NONE, 1, G_TYPE_STRING)});
  g_object_unref(context);
}

}  // namespace zol::web::extension
