#pragma once

#include <webkit/webkit.h>

namespace halvio::bench {

// Prints "loaded <CLOCK_MONOTONIC µs>" on standard output each time the view's main frame
// finishes loading, and "failed <message>" when a load fails, for the driver to read.
void reportLoads(WebKitWebView* view);

} // namespace halvio::bench
