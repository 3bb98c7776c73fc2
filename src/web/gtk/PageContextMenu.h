#pragma once

#include "web/ContextMenuPolicy.h"

#include <functional>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

// The program's own "Open Link", for links that leave: it hands the link on as a click would.
inline constexpr const char* openInBrowserActionName = "open-link-in-browser";

// What the engine's hit test tells of the place a context menu is for.
ContextMenuHit hitOf(WebKitHitTestResult* hit, std::string_view businessHost, bool inspectorAllowed);

// Cuts the engine's `menu` down by the rules; its own "Open Link" runs `openInBrowser`.
void trimMenu(WebKitContextMenu* menu, const ContextMenuHit& hit, std::function<void()> openInBrowser);

} // namespace halvio::web::gtk
