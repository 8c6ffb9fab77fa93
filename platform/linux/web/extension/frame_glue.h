#pragma once
// What the extension adds to every frame's script worlds, before any page script runs.
//
// Page world: posts to the script message handlers go to the host through the
// extension with the URL of the frame that posted, camera, microphone and screen
// requests are announced with the frame's origin, and the Navigation API the host
// turned on for itself is removed. Page scripts cannot reach the native functions
// behind this, and whatever they change, the frame named to the host is the one the
// functions were made for.
//
// Host world (isolated from pages): each navigation the frame is about to make is
// announced to the host with whether the frame is the main frame.
//
// Web process main thread only.

#include <webkit2/webkit-web-extension.h>

namespace zol::web::extension {

void installPageWorldGlue(WebKitWebPage* page, WebKitFrame* frame, WebKitScriptWorld* hostWorld,
                          bool hideNavigationAPI);
void installHostWorldGlue(WebKitWebPage* page, WebKitFrame* frame, WebKitScriptWorld* hostWorld);

}  // namespace zol::web::extension
