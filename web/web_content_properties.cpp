/*
 * Converts loosely typed script values into typed fields and reports whether a field really
 * changed. assignProperty looks the name up in one static table, whose entry checks the value,
 * writes the field through `store` and leaves a message in `error` if the value was unusable. Null
 * and unusable values both lead to a fallback, but only the latter are logged. The remaining
 * functions give the order in which properties are applied, translate detector names into bits,
 * turn a source back into a script value and list exported names.
 */
#include "web/web_content_properties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>

#include "platform/log.h"

namespace zol::web {

namespace {

using Assign = std::function<PropertyChange(WebContentProperties&, const Value&, std::string& error)>;

// Writes only when the value differs, so assigning the same value twice answers Changed at most
// the first time. Every rule that writes a field goes through here, which keeps that answer
// consistent across value types.
template <typename T>
PropertyChange store(T& field, T value) {
  if (field == value) return PropertyChange::Unchanged;
  field = std::move(value);
  return PropertyChange::Changed;
}

// Builds the rule for one boolean member. The fallback is read from a freshly made
// WebContentProperties, so a default is changed in the struct alone and a property that is on by
// default returns to on when it is set to null.
template <typename T>
Assign boolean(T WebContentProperties::*member) {
  return [member](WebContentProperties& properties, const Value& value, std::string& error) {
    if (value.is_null()) return store(properties.*member, WebContentProperties{}.*member);
    // No conversion from other types: the number 1 or the text "true" is an error and brings the
    // default back.
    if (!value.is_boolean()) {
      error = "expected a boolean";
      return store(properties.*member, WebContentProperties{}.*member);
    }
    return store(properties.*member, value.get<bool>());
  };
}

// Unlike the boolean and enumeration rules, the fallback here is the empty text, not the member's
// initial value in WebContentProperties. A text member given a non-empty default would therefore
// need another rule.
Assign text(std::string WebContentProperties::*member) {
  return [member](WebContentProperties& properties, const Value& value, std::string& error) {
    if (value.is_null()) return store(properties.*member, std::string());
    if (!value.is_string()) {
      error = "expected a text";
      return store(properties.*member, std::string());
    }
    return store(properties.*member, value.get<std::string>());
  };
}

// Builds the rule for a text member limited to a fixed set of words. The lambda keeps its own copy
// of the vocabulary because it outlives this call inside the rules table.
Assign enumeration(std::string WebContentProperties::*member, std::vector<std::string> vocabulary) {
  return [member, vocabulary](WebContentProperties& properties, const Value& value, std::string& error) {
    const std::string fallback = WebContentProperties{}.*member;
    if (value.is_null()) return store(properties.*member, fallback);
    // The type test has to come first, since get<std::string>() throws for a value that is not a
    // text. The comparison is exact and case-sensitive: for `contentMode`, "desktop" is stored
    // while "Desktop" is reported and replaced by the default.
    if (!value.is_string() ||
        std::find(vocabulary.begin(), vocabulary.end(), value.get<std::string>()) == vocabulary.end()) {
      error = "unknown value " + value.dump();
      return store(properties.*member, fallback);
    }
    return store(properties.*member, value.get<std::string>());
  };
}

// Properties without effect on this platform: validated, then ignored.
enum class Kind { Boolean, Text, Integer };
// The returned rule never touches the properties and answers Unchanged for good and bad values
// alike; a bad one is only noticed through `error`. An empty vocabulary means that any text is
// accepted.
Assign ignored(Kind kind, std::vector<std::string> vocabulary = {}) {
  return [kind, vocabulary](WebContentProperties&, const Value& value, std::string& error) {
    if (value.is_null()) return PropertyChange::Unchanged;
    bool valid = false;
    switch (kind) {
      case Kind::Boolean: valid = value.is_boolean(); break;
      case Kind::Integer:
        // Judged by value, not by how the number is stored: 12 and 12.0 pass, 12.5 fails because
        // truncation gives 12.
        valid = value.is_number() && std::trunc(value.get<double>()) == value.get<double>();
        break;
      case Kind::Text:
        valid = value.is_string() &&
                (vocabulary.empty() ||
                 std::find(vocabulary.begin(), vocabulary.end(), value.get<std::string>()) != vocabulary.end());
        break;
    }
    if (!valid) error = "unexpected value " + value.dump();
    return PropertyChange::Unchanged;
  };
}

// A missing key and a value of another type both read as empty text. Callers cannot tell the two
// apart, and no error is reported for either.
std::string textField(const Value& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Replaces the whole source instead of merging into the old one: a key left out of the new object
// ends up empty even if the previous source had it. Only a value that is not an object counts as
// an error; fields of the wrong type inside it are read as empty.
PropertyChange assignSource(WebContentProperties& properties, const Value& value, std::string& error) {
  if (value.is_null()) return store(properties.newSource, WebContentSource{});
  if (!value.is_object()) {
    error = "expected an object";
    return store(properties.newSource, WebContentSource{});
  }
  WebContentSource source;
  source.uri = textField(value, "uri");
  source.method = textField(value, "method");
  source.body = textField(value, "body");
  source.html = textField(value, "html");
  source.baseUrl = textField(value, "baseUrl");
  if (auto headers = value.find("headers"); headers != value.end() && headers->is_array()) {
    // The list form keeps order and repeated names, because each object in it becomes its own
    // pair. Entries that are not objects are skipped without an error.
    for (const auto& header : *headers) {
      if (!header.is_object()) continue;
      source.headers.emplace_back(textField(header, "name"), textField(header, "value"));
    }
  } else if (headers != value.end() && headers->is_object()) {
    // The older-style `source` carries its headers as one object.
    for (const auto& [name, headerValue] : headers->items())
      if (headerValue.is_string()) source.headers.emplace_back(name, headerValue.get<std::string>());
  }
  // The comparison covers the complete source, so sending an equal source again answers Unchanged.
  return store(properties.newSource, std::move(source));
}

// Starts from an empty credential, so a name sent without a password does not keep the earlier
// password. A part that is missing or not a text stays at its default without an error.
PropertyChange assignCredential(WebContentProperties& properties, const Value& value, std::string& error) {
  if (value.is_null()) return store(properties.basicAuthCredential, BasicAuthCredential{});
  if (!value.is_object()) {
    error = "expected an object";
    return store(properties.basicAuthCredential, BasicAuthCredential{});
  }
  BasicAuthCredential credential;
  if (auto user = value.find("username"); user != value.end() && user->is_string()) credential.username = *user;
  if (auto password = value.find("password"); password != value.end() && password->is_string())
    credential.password = *password;
  return store(properties.basicAuthCredential, std::move(credential));
}

// The field has three states: never set, set to empty text, and set to content. Starting from
// never set, null answers Unchanged; after "{}" was assigned, null stores the empty text and
// answers Changed, and a second null answers Unchanged.
PropertyChange assignInjectedObject(WebContentProperties& properties, const Value& value, std::string& error) {
  if (value.is_null()) {
    // Null restores the empty default; the script, once set up, stays.
    if (!properties.injectedJavaScriptObject) return PropertyChange::Unchanged;
    return store(properties.injectedJavaScriptObject, std::optional<std::string>(std::string()));
  }
  if (!value.is_string()) {
    error = "expected a text";
    // A value of the wrong type also leaves the field set, to the empty text, even if it was never
    // set before.
    return store(properties.injectedJavaScriptObject, std::optional<std::string>(std::string()));
  }
  return store(properties.injectedJavaScriptObject, std::optional<std::string>(value.get<std::string>()));
}

// The fallback is a literal 0.0, not the initial value in WebContentProperties. Numbers are stored
// as they come, without a range check.
PropertyChange assignDecelerationRate(WebContentProperties& properties, const Value& value, std::string& error) {
  if (value.is_null()) return store(properties.decelerationRate, 0.0);
  if (!value.is_number()) {
    error = "expected a number";
    return store(properties.decelerationRate, 0.0);
  }
  return store(properties.decelerationRate, value.get<double>());
}

PropertyChange assignInsets(WebContentProperties& properties, const Value& value, std::string& error) {
  if (value.is_null()) return store(properties.contentInset, EdgeInsets{});
  if (!value.is_object()) {
    error = "expected an object";
    return store(properties.contentInset, EdgeInsets{});
  }
  // Sides that are missing or not numeric count as 0, so {"top": 10} gives insets of 10, 0, 0, 0
  // and resets the sides set by an earlier value.
  auto number = [&](const char* key) {
    auto found = value.find(key);
    return found != value.end() && found->is_number() ? found->get<double>() : 0.0;
  };
  return store(properties.contentInset, EdgeInsets{number("top"), number("left"), number("bottom"), number("right")});
}

// The names are translated completely before anything is stored, so one unknown name discards the
// whole list in favour of the default. An empty list is valid and gives 0, which need not be the
// default.
PropertyChange assignDataDetectors(WebContentProperties& properties, const Value& value, std::string& error) {
  const std::uint32_t fallback = WebContentProperties{}.dataDetectorTypes;
  if (value.is_null()) return store(properties.dataDetectorTypes, fallback);
  auto types = dataDetectorTypesFrom(value);
  if (!types) {
    error = "unknown data detector types " + value.dump();
    return store(properties.dataDetectorTypes, fallback);
  }
  return store(properties.dataDetectorTypes, *types);
}

PropertyChange assignMenuItems(WebContentProperties& properties, const Value& value, std::string& error) {
  if (value.is_null()) return store(properties.menuItems, std::vector<MenuItem>{});
  if (!value.is_array()) {
    error = "expected a list";
    return store(properties.menuItems, std::vector<MenuItem>{});
  }
  // Collected in a local list so that a bad entry cannot leave a half-filled menu: the first entry
  // that is not an object empties the property and ends the work. An object without a label or key
  // is still accepted, with empty text in its place.
  std::vector<MenuItem> items;
  for (const auto& item : value) {
    if (!item.is_object()) {
      error = "expected objects with label and key";
      return store(properties.menuItems, std::vector<MenuItem>{});
    }
    items.push_back({textField(item, "label"), textField(item, "key")});
  }
  return store(properties.menuItems, std::move(items));
}

PropertyChange assignSuppressed(WebContentProperties& properties, const Value& value, std::string& error) {
  if (value.is_null()) return store(properties.suppressMenuItems, std::vector<std::string>{});
  // One element that is not a text rejects the whole list; an empty list passes. Checking this
  // first also means the conversion to a vector of texts below cannot meet an element of the wrong
  // type.
  if (!value.is_array() || !std::all_of(value.begin(), value.end(), [](const Value& v) { return v.is_string(); })) {
    error = "expected a list of names";
    return store(properties.suppressMenuItems, std::vector<std::string>{});
  }
  return store(properties.suppressMenuItems, value.get<std::vector<std::string>>());
}

// The single place that decides which names are known. A name without a row is answered with
// Unknown by assignProperty, so a new property needs a row here even if it is only to be accepted
// and ignored.
const std::map<std::string, Assign, std::less<>>& rules() {
  using P = WebContentProperties;
  // Built once, on the first call. The transparent comparator std::less<> lets assignProperty
  // search with a string_view without making a std::string. Both source names write the same
  // field, so whichever is assigned last wins.
  static const std::map<std::string, Assign, std::less<>> table = {
      {"newSource", assignSource},
      // The older-style registration's name for the same thing.
      {"source", assignSource},
      {"allowingReadAccessToURL", text(&P::allowingReadAccessToURL)},
      {"allowFileAccessFromFileURLs", boolean(&P::allowFileAccessFromFileURLs)},
      {"allowUniversalAccessFromFileURLs", boolean(&P::allowUniversalAccessFromFileURLs)},
      {"cacheEnabled", boolean(&P::cacheEnabled)},
      {"incognito", boolean(&P::incognito)},
      {"useSharedProcessPool", boolean(&P::useSharedProcessPool)},
      {"sharedCookiesEnabled", boolean(&P::sharedCookiesEnabled)},
      {"basicAuthCredential", assignCredential},
      {"limitsNavigationsToAppBoundDomains", boolean(&P::limitsNavigationsToAppBoundDomains)},
      {"fraudulentWebsiteWarningEnabled", boolean(&P::fraudulentWebsiteWarningEnabled)},
      {"contentMode", enumeration(&P::contentMode, {"recommended", "mobile", "desktop"})},
      {"userAgent", text(&P::userAgent)},
      {"applicationNameForUserAgent", text(&P::applicationNameForUserAgent)},
      {"javaScriptEnabled", boolean(&P::javaScriptEnabled)},
      {"javaScriptCanOpenWindowsAutomatically", boolean(&P::javaScriptCanOpenWindowsAutomatically)},
      {"injectedJavaScript", text(&P::injectedJavaScript)},
      {"injectedJavaScriptBeforeContentLoaded", text(&P::injectedJavaScriptBeforeContentLoaded)},
      {"injectedJavaScriptForMainFrameOnly", boolean(&P::injectedJavaScriptForMainFrameOnly)},
      {"injectedJavaScriptBeforeContentLoadedForMainFrameOnly",
       boolean(&P::injectedJavaScriptBeforeContentLoadedForMainFrameOnly)},
      {"injectedJavaScriptObject", assignInjectedObject},
      {"messagingEnabled", boolean(&P::messagingEnabled)},
      {"enableApplePay", boolean(&P::enableApplePay)},
      {"webviewDebuggingEnabled", boolean(&P::webviewDebuggingEnabled)},
      {"allowsInlineMediaPlayback", boolean(&P::allowsInlineMediaPlayback)},
      {"allowsPictureInPictureMediaPlayback", boolean(&P::allowsPictureInPictureMediaPlayback)},
      {"allowsAirPlayForMediaPlayback", boolean(&P::allowsAirPlayForMediaPlayback)},
      {"mediaPlaybackRequiresUserAction", boolean(&P::mediaPlaybackRequiresUserAction)},
      {"mediaCapturePermissionGrantType",
       enumeration(&P::mediaCapturePermissionGrantType,
                   {"prompt", "grant", "deny", "grantIfSameHostElsePrompt", "grantIfSameHostElseDeny"})},
      {"autoManageStatusBarEnabled", boolean(&P::autoManageStatusBarEnabled)},
      {"scrollEnabled", boolean(&P::scrollEnabled)},
      {"bounces", boolean(&P::bounces)},
      {"pagingEnabled", boolean(&P::pagingEnabled)},
      {"decelerationRate", assignDecelerationRate},
      {"directionalLockEnabled", boolean(&P::directionalLockEnabled)},
      {"showsHorizontalScrollIndicator", boolean(&P::showsHorizontalScrollIndicator)},
      {"showsVerticalScrollIndicator", boolean(&P::showsVerticalScrollIndicator)},
      {"indicatorStyle", enumeration(&P::indicatorStyle, {"default", "black", "white"})},
      {"contentInset", assignInsets},
      {"automaticallyAdjustContentInsets", boolean(&P::automaticallyAdjustContentInsets)},
      {"contentInsetAdjustmentBehavior",
       enumeration(&P::contentInsetAdjustmentBehavior, {"never", "automatic", "scrollableAxes", "always"})},
      {"pullToRefreshEnabled", boolean(&P::pullToRefreshEnabled)},
      {"refreshControlLightMode", boolean(&P::refreshControlLightMode)},
      {"allowsBackForwardNavigationGestures", boolean(&P::allowsBackForwardNavigationGestures)},
      {"allowsLinkPreview", boolean(&P::allowsLinkPreview)},
      {"textInteractionEnabled", boolean(&P::textInteractionEnabled)},
      {"dataDetectorTypes", assignDataDetectors},
      {"keyboardDisplayRequiresUserAction", boolean(&P::keyboardDisplayRequiresUserAction)},
      {"hideKeyboardAccessoryView", boolean(&P::hideKeyboardAccessoryView)},
      {"menuItems", assignMenuItems},
      {"suppressMenuItems", assignSuppressed},
      {"hasOnFileDownload", boolean(&P::hasOnFileDownload)},
      {"hasOnOpenWindowEvent", boolean(&P::hasOnOpenWindowEvent)},
      // Accepted and without effect here.
      {"allowFileAccess", ignored(Kind::Boolean)},
      {"allowsProtectedMedia", ignored(Kind::Boolean)},
      {"allowsFullscreenVideo", ignored(Kind::Boolean)},
      {"androidLayerType", ignored(Kind::Text, {"none", "software", "hardware"})},
      {"cacheMode", ignored(Kind::Text, {"LOAD_DEFAULT", "LOAD_CACHE_ELSE_NETWORK", "LOAD_NO_CACHE", "LOAD_CACHE_ONLY"})},
      {"domStorageEnabled", ignored(Kind::Boolean)},
      {"downloadingMessage", ignored(Kind::Text)},
      {"forceDarkOn", ignored(Kind::Boolean)},
      {"geolocationEnabled", ignored(Kind::Boolean)},
      {"lackPermissionToDownloadMessage", ignored(Kind::Text)},
      {"messagingModuleName", ignored(Kind::Text)},
      {"minimumFontSize", ignored(Kind::Integer)},
      {"mixedContentMode", ignored(Kind::Text, {"never", "always", "compatibility"})},
      {"nestedScrollEnabled", ignored(Kind::Boolean)},
      {"overScrollMode", ignored(Kind::Text)},
      {"saveFormDataDisabled", ignored(Kind::Boolean)},
      {"scalesPageToFit", ignored(Kind::Boolean)},
      {"setBuiltInZoomControls", ignored(Kind::Boolean)},
      {"setDisplayZoomControls", ignored(Kind::Boolean)},
      {"setSupportMultipleWindows", ignored(Kind::Boolean)},
      {"textZoom", ignored(Kind::Integer)},
      {"thirdPartyCookiesEnabled", ignored(Kind::Boolean)},
      {"paymentRequestEnabled", ignored(Kind::Boolean)},
      {"hasOnScroll", ignored(Kind::Boolean)},
      {"automaticallyAdjustsScrollIndicatorInsets", ignored(Kind::Boolean)},
  };
  return table;
}

}  // namespace

// Fails softly: a bad value is logged and the return value still tells whether falling back
// altered the field. If the field already held the fallback, the caller sees Unchanged together
// with a log entry.
PropertyChange assignProperty(WebContentProperties& properties, std::string_view name, const Value& value) {
  auto rule = rules().find(name);
  if (rule == rules().end()) return PropertyChange::Unknown;
  std::string error;
  PropertyChange change = rule->second(properties, value, error);
  // The rules report failure only by filling `error`, so a rule that falls back without setting it
  // stays silent, as with null.
  if (!error.empty())
    log::error("WebContentView", "Error converting property '" + std::string(name) + "': " + error +
                                     "; the default applies");
  return change;
}

// Holds the names whose rules write a field, apart from `newSource` and `source`; names that are
// validated and ignored are absent too. The views point at string literals and so stay valid for
// the life of the process. A new effective property has to be entered here as well as in the rules
// table.
const std::vector<std::string_view>& propertyApplyOrder() {
  static const std::vector<std::string_view> order = {
      "scrollEnabled", "injectedJavaScript", "injectedJavaScriptBeforeContentLoaded",
      "injectedJavaScriptForMainFrameOnly", "injectedJavaScriptBeforeContentLoadedForMainFrameOnly",
      "injectedJavaScriptObject", "javaScriptEnabled", "javaScriptCanOpenWindowsAutomatically",
      "allowFileAccessFromFileURLs", "allowUniversalAccessFromFileURLs", "allowsInlineMediaPlayback",
      "allowsPictureInPictureMediaPlayback", "webviewDebuggingEnabled", "allowsAirPlayForMediaPlayback",
      "mediaPlaybackRequiresUserAction", "automaticallyAdjustContentInsets", "autoManageStatusBarEnabled",
      "hideKeyboardAccessoryView", "allowsBackForwardNavigationGestures", "incognito", "pagingEnabled",
      "applicationNameForUserAgent", "cacheEnabled", "allowsLinkPreview", "allowingReadAccessToURL",
      "messagingEnabled", "fraudulentWebsiteWarningEnabled", "enableApplePay", "pullToRefreshEnabled",
      "refreshControlLightMode", "bounces", "useSharedProcessPool", "userAgent", "sharedCookiesEnabled",
      "decelerationRate", "directionalLockEnabled", "showsHorizontalScrollIndicator",
      "showsVerticalScrollIndicator", "keyboardDisplayRequiresUserAction", "limitsNavigationsToAppBoundDomains",
      "textInteractionEnabled", "dataDetectorTypes", "contentInset", "basicAuthCredential",
      "contentInsetAdjustmentBehavior", "menuItems", "suppressMenuItems", "hasOnFileDownload",
      "hasOnOpenWindowEvent", "contentMode", "mediaCapturePermissionGrantType", "indicatorStyle",
  };
  return order;
}

// Combines names into a bit set: ["link", "phoneNumber"] gives 2 | 64 = 66. Anything but a list
// gives no result, even a single name as a text, and so does one unknown or non-text element.
std::optional<std::uint32_t> dataDetectorTypesFrom(const Value& names) {
  // "all" has a bit of its own, 128, and is not the sum of the others, which would be 127. "none"
  // adds no bit, so next to other names it has no effect.
  static const std::array<std::pair<const char*, std::uint32_t>, 9> vocabulary = {{
      {"address", 1}, {"link", 2}, {"calendarEvent", 4}, {"trackingNumber", 8}, {"flightNumber", 16},
      {"lookupSuggestion", 32}, {"phoneNumber", 64}, {"all", 128}, {"none", 0},
  }};
  if (!names.is_array()) return std::nullopt;
  std::uint32_t types = 0;
  for (const auto& name : names) {
    if (!name.is_string()) return std::nullopt;
    auto found = std::find_if(vocabulary.begin(), vocabulary.end(),
                              [&](const auto& entry) { return name.get<std::string>() == entry.first; });
    if (found == vocabulary.end()) return std::nullopt;
    types |= found->second;
  }
  return types;
}

// Goes the opposite way from assignSource but leaves out empty fields, so an empty source becomes
// an empty object, not null. Readers must treat an absent key as empty.
Value sourceDictionary(const WebContentSource& source) {
  Value dictionary = Value::object();
  if (!source.uri.empty()) dictionary["uri"] = source.uri;
  if (!source.headers.empty()) {
    Value headers = Value::object();
    // Headers become one object keyed by name, so for a repeated name the last value remains:
    // "Accept" with "a" and then "b" gives {"Accept": "b"}. assignSource accepts this object form
    // too.
    for (const auto& [name, value] : source.headers) headers[name] = value;
    dictionary["headers"] = std::move(headers);
  }
  if (!source.baseUrl.empty()) dictionary["baseUrl"] = source.baseUrl;
  if (!source.body.empty()) dictionary["body"] = source.body;
  if (!source.html.empty()) dictionary["html"] = source.html;
  if (!source.method.empty()) dictionary["method"] = source.method;
  return dictionary;
}

// Mixes properties with event names. The entries that begin with "on" have no row in the rules
// table, so passing one of them to assignProperty answers Unknown; they have to be handled apart
// from the values.
const std::vector<std::string>& legacyExportedProperties() {
  static const std::vector<std::string> names = {
      "source", "newSource", "allowingReadAccessToURL", "allowFileAccessFromFileURLs",
      "allowUniversalAccessFromFileURLs", "cacheEnabled", "incognito", "useSharedProcessPool",
      "sharedCookiesEnabled", "basicAuthCredential", "limitsNavigationsToAppBoundDomains",
      "fraudulentWebsiteWarningEnabled", "contentMode", "userAgent", "applicationNameForUserAgent",
      "javaScriptEnabled", "javaScriptCanOpenWindowsAutomatically", "injectedJavaScript",
      "injectedJavaScriptBeforeContentLoaded", "injectedJavaScriptForMainFrameOnly",
      "injectedJavaScriptBeforeContentLoadedForMainFrameOnly", "injectedJavaScriptObject", "messagingEnabled",
      "enableApplePay", "webviewDebuggingEnabled", "allowsInlineMediaPlayback",
      "allowsPictureInPictureMediaPlayback", "allowsAirPlayForMediaPlayback", "mediaPlaybackRequiresUserAction",
      "mediaCapturePermissionGrantType", "autoManageStatusBarEnabled", "scrollEnabled", "bounces",
      "pagingEnabled", "decelerationRate", "directionalLockEnabled", "showsHorizontalScrollIndicator",
      "showsVerticalScrollIndicator", "indicatorStyle", "contentInset", "automaticallyAdjustContentInsets",
      "automaticallyAdjustsScrollIndicatorInsets", "contentInsetAdjustmentBehavior", "pullToRefreshEnabled",
      "refreshControlLightMode", "allowsBackForwardNavigationGestures", "allowsLinkPreview",
      "textInteractionEnabled", "dataDetectorTypes", "keyboardDisplayRequiresUserAction",
      "hideKeyboardAccessoryView", "menuItems", "suppressMenuItems", "hasOnFileDownload", "hasOnOpenWindowEvent",
      "onLoadingStart", "onLoadingFinish", "onLoadingError", "onLoadingProgress", "onHttpError",
      "onShouldStartLoadWithRequest", "onMessage", "onScroll", "onContentProcessDidTerminate",
      "onCustomMenuSelection", "onFileDownload", "onOpenWindow",
  };
  return names;
}

}  // namespace zol::web
