#pragma once
// The stored properties of a WebContentView, their defaults, and the conversion of
// script values into them. Conversion errors are logged with the property's name
// and leave the property at its default. Main thread only (plain data).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/value.h"

namespace zol::web {

struct WebContentSource {
  std::string uri;
  std::string method;
  std::string body;
  std::string html;
  std::string baseUrl;
  std::vector<std::pair<std::string, std::string>> headers;
  bool operator==(const WebContentSource&) const = default;
};

struct EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

struct MenuItem {
  std::string label;
  std::string key;
  bool operator==(const MenuItem&) const = default;
};

struct BasicAuthCredential {
  std::optional<std::string> username;
  std::optional<std::string> password;
  bool operator==(const BasicAuthCredential&) const = default;
};

struct WebContentProperties {
  // Source and loading.
  WebContentSource newSource;
  std::string allowingReadAccessToURL;
  bool allowFileAccessFromFileURLs = false;
  bool allowUniversalAccessFromFileURLs = false;
  bool cacheEnabled = true;
  bool incognito = false;
  bool useSharedProcessPool = true;
  bool sharedCookiesEnabled = false;
  BasicAuthCredential basicAuthCredential;
  bool limitsNavigationsToAppBoundDomains = false;
  bool fraudulentWebsiteWarningEnabled = true;
  std::string contentMode = "recommended";
  std::string userAgent;
  std::string applicationNameForUserAgent;
  // Scripts and messaging.
  bool javaScriptEnabled = true;
  bool javaScriptCanOpenWindowsAutomatically = false;
  std::string injectedJavaScript;
  std::string injectedJavaScriptBeforeContentLoaded;
  bool injectedJavaScriptForMainFrameOnly = true;
  bool injectedJavaScriptBeforeContentLoadedForMainFrameOnly = true;
  std::optional<std::string> injectedJavaScriptObject;  // none until first set
  bool messagingEnabled = false;
  bool enableApplePay = false;
  bool webviewDebuggingEnabled = false;
  // Media and status bar.
  bool allowsInlineMediaPlayback = false;
  bool allowsPictureInPictureMediaPlayback = false;
  bool allowsAirPlayForMediaPlayback = false;
  bool mediaPlaybackRequiresUserAction = true;
  std::string mediaCapturePermissionGrantType = "prompt";
  bool autoManageStatusBarEnabled = true;
  // Scrolling and appearance.
  bool scrollEnabled = true;
  bool bounces = true;
  bool pagingEnabled = false;
  double decelerationRate = 0;
  bool directionalLockEnabled = true;
  bool showsHorizontalScrollIndicator = true;
  bool showsVerticalScrollIndicator = true;
  std::string indicatorStyle = "default";
  EdgeInsets contentInset;
  bool automaticallyAdjustContentInsets = true;
  std::string contentInsetAdjustmentBehavior = "never";
  bool pullToRefreshEnabled = false;
  bool refreshControlLightMode = false;
  bool allowsBackForwardNavigationGestures = false;
  bool allowsLinkPreview = true;
  bool textInteractionEnabled = true;
  std::uint32_t dataDetectorTypes = 64;  // ["phoneNumber"]
  // Keyboard and edit menu.
  bool keyboardDisplayRequiresUserAction = true;
  bool hideKeyboardAccessoryView = false;
  std::vector<MenuItem> menuItems;
  std::vector<std::string> suppressMenuItems;
  // Event switches.
  bool hasOnFileDownload = false;
  bool hasOnOpenWindowEvent = false;
};

enum class PropertyChange { Unchanged, Changed, Unknown };

// Converts `value` (null: the default) into `properties.<name>`. Reports whether the
// stored value changed; a conversion error is logged and stores the default.
PropertyChange assignProperty(WebContentProperties& properties, std::string_view name, const Value& value);

// The order in which changed properties reach the view.
const std::vector<std::string_view>& propertyApplyOrder();

// The union of data-detector names ("all" gives every type, "none" adds nothing);
// none when a name is unknown or an entry is not a text.
std::optional<std::uint32_t> dataDetectorTypesFrom(const Value& names);

// The source dictionary: only non-empty fields, headers as a name -> value object
// (the later of two equal names wins).
Value sourceDictionary(const WebContentSource& source);

// The older-style registration's exported property names, in table order.
const std::vector<std::string>& legacyExportedProperties();

}  // namespace zol::web
