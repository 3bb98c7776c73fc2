/*
 * Sets the note's visibility, text and error class together on each call, so nothing of the note
 * before it stays behind.
 */
#include "signin/gtk/NoteLine.h"

namespace halvio::signin::gtk {

NoteLine::NoteLine() {
    add_css_class("signin-note");
    set_xalign(0);
    set_wrap(true);
    set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    set_visible(false);
}

void NoteLine::show(const std::optional<std::string>& text, bool isError) {
    set_visible(text.has_value());
    set_text(text.value_or(""));
    if (isError)
        add_css_class("error");
    else
        remove_css_class("error");
}

} // namespace halvio::signin::gtk
