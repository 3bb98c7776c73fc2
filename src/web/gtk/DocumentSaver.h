#pragma once

#include <filesystem>
#include <functional>
#include <gtkmm/filechoosernative.h>
#include <gtkmm/window.h>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

// Saves the document a view shows as it arrived: a PDF as the PDF it is, a page as its source.
class DocumentSaver {
public:
    // Asks where, in the file chooser over `parent` (which asks before replacing a file), starting
    // in `folder` with the document's own name; saves there once chosen. The chooser is returned
    // for whoever wants to watch it; it keeps itself alive until answered.
    static Glib::RefPtr<Gtk::FileChooserNative> offer(WebKitWebView* view, Gtk::Window& parent,
                                                      const std::filesystem::path& folder);
    // Writes the document to `file` at once; `done` learns whether it was written.
    static void save(WebKitWebView* view, const Glib::RefPtr<Gio::File>& file,
                     std::function<void(bool)> done);
    // The name offered for it.
    static std::string nameFor(WebKitWebView* view);
};

} // namespace halvio::web::gtk
