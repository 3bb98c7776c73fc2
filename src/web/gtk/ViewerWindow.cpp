#include "web/gtk/ViewerWindow.h"

#include "web/WindowSize.h"
#include "web/ZoomLevels.h"
#include "web/gtk/Coordinator.h"
#include "web/gtk/DocumentSaver.h"
#include "web/gtk/PagePrinter.h"
#include "web/gtk/WorkArea.h"

#include <adwaita.h>
#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <tuple>

namespace halvio::web::gtk {

ViewerWindow::ViewerWindow(WebKitWebView* view, std::shared_ptr<Coordinator> coordinator,
                           const Platform& platform, Gtk::Window* opener)
    : view_(WEBKIT_WEB_VIEW(g_object_ref_sink(view))),
      page_(view_, keptZoom(platform.defaults.get()), nullptr, platform.queue),
      coordinator_(std::move(coordinator)) {
    set_title("Quote");
    const auto area = opener != nullptr ? workAreaOf(*opener) : WindowSize{};
    const auto size = fitWithin(width, height, area.width, area.height);
    set_default_size(size.width, size.height);
    if (opener != nullptr) {
        // The window manager places it over its opener; GTK 4 cannot place windows itself.
        set_transient_for(*opener);
        // One of the program's own windows, so the program's keys reach it too.
        if (auto application = opener->get_application())
            set_application(application);
    }
    set_child(page_);
    auto* bar = Gtk::manage(Glib::wrap(adw_header_bar_new()));
    for (const auto& [icon, name, act] :
         {std::tuple{"document-save-symbolic", "Save", &ViewerWindow::save},
          std::tuple{"document-print-symbolic", "Print", &ViewerWindow::print}}) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_icon_name(icon);
        button->set_tooltip_text(name);
        gtk_accessible_update_property(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name,
                                       -1);
        button->signal_clicked().connect([this, act = act] { (this->*act)(); });
        adw_header_bar_pack_end(ADW_HEADER_BAR(bar->gobj()), GTK_WIDGET(button->gobj()));
    }
    set_titlebar(*bar);

    // Escape closes an open find bar first, wherever the keyboard is, then the window.
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType state) {
            const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                            Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
            if (keyval != GDK_KEY_Escape || modifiers != Gdk::ModifierType{})
                return false;
            if (page_.findBar().isOpen())
                page_.findBar().closeFind();
            else
                close();
            return true;
        },
        false);
    add_controller(keys);

    destroyed_ = signal_destroy().connect([this] {
        closed_ = true;
        // The coordinator may own this window: let go of it after this handler has returned.
        Glib::signal_idle().connect_once([keep = std::exchange(coordinator_, nullptr)] {});
    });
}

void ViewerWindow::print() {
    PagePrinter::withDialog(view_, gobj());
}

void ViewerWindow::save() {
    DocumentSaver::offer(view_, *this, Coordinator::defaultDownloadFolder());
}

ViewerWindow::~ViewerWindow() {
    // Deleting a window still open destroys it after this object's members are gone.
    destroyed_.disconnect();
    g_object_unref(view_);
}

} // namespace halvio::web::gtk
