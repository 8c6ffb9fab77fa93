#pragma once
// The messages between the host's web views and its web-process extension. They
// travel as WebKit user messages (WebKitUserMessage), a channel page scripts cannot
// reach; page scripts run in the extension's process but never see these names.
//
// Header only: the extension is a module of its own and links nothing of the host.

namespace zol::web::gtk::extension_protocol {

// The extension module's file name inside its directory (the directory holds nothing
// else: WebKit loads every module it finds there).
inline constexpr const char* kModuleFileName = "libzolwebextension.so";

// Initialisation data of each new web process, a{sv}:
//   "hideNavigationAPI" b: the host turned the Navigation API on for its own use; pages
//     must not see it.
//   "pages" a{sa{sv}}: page identifier (decimal text) to page configuration (below).
inline constexpr const char* kInitHideNavigationAPI = "hideNavigationAPI";
inline constexpr const char* kInitPages = "pages";

// Host to page: the page's configuration, a{sv}:
//   "readAccess" s: the file or directory file loads may read; absent: none at all.
//   "handlers" as: names of the script message handlers the page posts through.
inline constexpr const char* kPageConfig = "zol.page-config";
inline constexpr const char* kConfigReadAccess = "readAccess";
inline constexpr const char* kConfigHandlers = "handlers";

// Page to host.
// A frame is about to navigate, before WebKit asks the host's policy:
//   (main frame?, destination URL, URL of the main frame's document).
inline constexpr const char* kNavigation = "zol.navigation";
inline constexpr const char* kNavigationFormat = "(bss)";
// A page posted to a script message handler: (handler name, body as text, frame URL).
inline constexpr const char* kScriptMessage = "zol.script-message";
inline constexpr const char* kScriptMessageFormat = "(sss)";
// A frame asked for the camera, the microphone or the screen: (request number, host of
// the frame's origin, whether that host is known: an opaque origin has none).
inline constexpr const char* kMediaCaptureBegan = "zol.media-capture-began";
inline constexpr const char* kMediaCaptureBeganFormat = "(tsb)";
// That request was settled (granted, refused or failed): (request number).
inline constexpr const char* kMediaCaptureEnded = "zol.media-capture-ended";
inline constexpr const char* kMediaCaptureEndedFormat = "(t)";
// A file load outside the page's read access was refused: (URL).
inline constexpr const char* kFileReadRefused = "zol.file-read-refused";
inline constexpr const char* kFileReadRefusedFormat = "(s)";

}  // namespace zol::web::gtk::extension_protocol
