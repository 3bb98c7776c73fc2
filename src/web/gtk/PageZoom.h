#pragma once

#include "async/MainQueue.h"
#include "platform/Defaults.h"
#include "web/ScrollSteps.h"
#include "web/ZoomIndicator.h"

#include <gtkmm/label.h>
#include <gtkmm/widget.h>
#include <memory>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

// The zoom level of a web view, moved along the zoom steps by the zoom commands and by scrolling
// with Ctrl held, and shown for a moment over the page (put `indicator()` in an overlay over it).
// With a settings store to keep it in, each change is kept there.
class PageZoom {
public:
    PageZoom(WebKitWebView* view, int startPercent, std::shared_ptr<Defaults> keptIn,
             std::shared_ptr<async::MainQueue> queue);
    ~PageZoom();
    PageZoom(const PageZoom&) = delete;
    PageZoom& operator=(const PageZoom&) = delete;

    int level() const { return level_; }
    void zoomIn();
    void zoomOut();
    void reset();

    Gtk::Label& indicator() { return indicator_; }
    // Scrolling over `area` with Ctrl held zooms, a step per notch of a wheel; any other scroll
    // reaches the page untouched.
    void zoomOnControlScroll(Gtk::Widget& area);

private:
    void set(int percent);

    WebKitWebView* view_;
    int level_;
    std::shared_ptr<Defaults> keptIn_;
    Gtk::Label indicator_;
    ZoomIndicator shown_;
    ScrollSteps steps_;
};

} // namespace halvio::web::gtk
