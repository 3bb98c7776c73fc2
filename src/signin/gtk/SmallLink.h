#pragma once

#include <functional>
#include <glibmm/ustring.h>
#include <gtkmm/button.h>

namespace halvio::signin::gtk {

// A gold text-only button under a form; always enabled.
class SmallLink : public Gtk::Button {
public:
    SmallLink(const Glib::ustring& title, std::function<void()> action);
};

} // namespace halvio::signin::gtk
