/*
 * Applies a zoom percentage to a web view and shows it in a label. The commands and Ctrl scrolling
 * all end in set, which updates the view and the store on a change, then tells shown_, whose
 * callback fills the label or hides it when given no text. The constructor applies the start level
 * directly, so that level is neither stored nor shown.
 */
#include "web/gtk/PageZoom.h"

#include "web/ZoomLevels.h"

#include <gtkmm/eventcontrollerscroll.h>

namespace halvio::web::gtk {

PageZoom::PageZoom(WebKitWebView* view, int startPercent, std::shared_ptr<Defaults> keptIn,
                   std::shared_ptr<async::MainQueue> queue)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), level_(nearestZoomStep(startPercent)),
      keptIn_(std::move(keptIn)), shown_(std::move(queue), [this](std::optional<std::string> text) {
          if (text)
              indicator_.set_text(*text);
          indicator_.set_visible(text.has_value());
      }) {
    indicator_.add_css_class("osd");
    indicator_.add_css_class("zoom-level");
    indicator_.add_css_class("numeric");
    indicator_.set_halign(Gtk::Align::END);
    indicator_.set_valign(Gtk::Align::START);
    indicator_.set_margin(12);
    // Clicks and scrolls under it reach the page.
    indicator_.set_can_target(false);
    indicator_.set_visible(false);
    // The engine takes a factor, not percent: 125 becomes 1.25.
    webkit_web_view_set_zoom_level(view_, level_ / 100.0);
}

PageZoom::~PageZoom() {
    g_object_unref(view_);
}

void PageZoom::zoomIn() {
    set(web::zoomIn(level_));
}

void PageZoom::zoomOut() {
    set(web::zoomOut(level_));
}

void PageZoom::reset() {
    set(defaultZoom);
}

void PageZoom::set(int percent) {
    // At an end the level stays, but still shows: the key did something.
    if (percent != level_) {
        level_ = percent;
        webkit_web_view_set_zoom_level(view_, level_ / 100.0);
        keepZoom(keptIn_.get(), level_);
    }
    shown_.changed(level_);
}

void PageZoom::zoomOnControlScroll(Gtk::Widget& area) {
    auto scroll = Gtk::EventControllerScroll::create();
    scroll->set_flags(Gtk::EventControllerScroll::Flags::VERTICAL);
    // Ahead of the page, which would scroll instead.
    scroll->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    scroll->signal_scroll_begin().connect([this] { steps_.reset(); });
    // The controller is captured as a plain pointer: a counted one, held by its own signal, would
    // keep it alive for good.
    scroll->signal_scroll().connect(
        [this, controller = scroll.get()](double, double dy) {
            const auto modifiers = controller->get_current_event_state();
            if ((modifiers & Gdk::ModifierType::CONTROL_MASK) != Gdk::ModifierType::CONTROL_MASK) {
                // Without Ctrl the count starts over, and returning false lets the event go on to
                // the page.
                steps_.reset();
                return false;
            }
            // Away from the user (up) brings the page closer.
            for (int steps = steps_.add(dy); steps != 0; steps += steps > 0 ? -1 : 1) {
                // With `steps` at 2 this zooms out twice, counting 2, 1, 0; at -1 it zooms in
                // once.
                if (steps < 0)
                    zoomIn();
                else
                    zoomOut();
            }
            // Also when no step came of this event, so the page does not scroll while Ctrl is
            // held.
            return true;
        },
        false);
    area.add_controller(scroll);
}

} // namespace halvio::web::gtk
