#pragma once

#include <functional>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

// Prints what a view shows, as the page's own window.print() does.
class PagePrinter {
public:
    // Through GTK's print dialog, modal to `parent`.
    static void withDialog(WebKitWebView* view, GtkWindow* parent);
    // Without asking, with `settings` (a printer, or a file through their output URI); `done`
    // learns whether it printed.
    static void withSettings(WebKitWebView* view, GtkPrintSettings* settings, std::function<void(bool)> done);
};

} // namespace halvio::web::gtk
