#pragma once

#include <gtkmm/label.h>
#include <optional>
#include <string>

namespace halvio::signin::gtk {

// The note under a step's inputs: mist, or the error colour; hidden (taking no space) when there
// is nothing to say.
class NoteLine : public Gtk::Label {
public:
    NoteLine();
    void show(const std::optional<std::string>& text, bool isError);
};

} // namespace halvio::signin::gtk
