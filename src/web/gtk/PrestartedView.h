#pragma once

#include "web/gtk/WebViewConfiguration.h"

#include <memory>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

// A view made before the program knows which page it will show, whose web process starts at once
// while the rest of the program starts. The engine launches a view's process only when the view
// first needs one, and gives the first page the process of a view that has shown nothing: asking
// the empty view to run a script is enough, and leaves no load, history entry or policy decision
// for whoever takes the view.
class PrestartedView {
public:
    // Starts one, kept until taken or discarded.
    static void start();
    // The one started, handed over once; null when none was started.
    static std::unique_ptr<PrestartedView> take();
    // Lets go of one nobody took; its web process ends.
    static void discard();

    ~PrestartedView();
    PrestartedView(const PrestartedView&) = delete;
    PrestartedView& operator=(const PrestartedView&) = delete;

    const std::shared_ptr<WebViewConfiguration>& configuration() const { return configuration_; }
    // Held while this lives; its new owner takes a reference of its own.
    WebKitWebView* view() const { return view_; }

private:
    PrestartedView();

    std::shared_ptr<WebViewConfiguration> configuration_;
    WebKitWebView* view_;
};

} // namespace halvio::web::gtk
