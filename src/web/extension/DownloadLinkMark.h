#pragma once

#include <webkit/webkit-web-process-extension.h>

namespace halvio::web {

// Tells the program's context menu whether the link under the pointer is one the page marks as a
// download (`<a download>`), which only the page's own document can say: the menu carries a
// boolean as its user data.
void markDownloadLinks(WebKitWebPage* page);

} // namespace halvio::web
