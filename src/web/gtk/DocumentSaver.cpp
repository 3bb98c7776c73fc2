/*
 * Saves the document a web view is showing to a place the user picks. The chooser opens with a
 * name built from the engine's response and the page title, and its answer starts an asynchronous
 * read of the main resource, whose bytes are then written to the chosen file. Both waits outlast
 * the call that began them, so what the callbacks need is held until they run.
 */
#include "web/gtk/DocumentSaver.h"

#include "web/DocumentName.h"

#include <giomm/file.h>
#include <memory>

namespace halvio::web::gtk {

namespace {

// Constructing a std::string from a null pointer is undefined, so a missing engine string becomes
// an empty one here.
std::string textOr(const char* text) {
    return text != nullptr ? text : "";
}

} // namespace

// Without a main resource or a response, the first two arguments stay empty and only the title is
// left to name the document.
std::string DocumentSaver::nameFor(WebKitWebView* view) {
    std::string suggested;
    std::string mimeType;
    if (auto* resource = webkit_web_view_get_main_resource(view)) {
        if (auto* response = webkit_web_resource_get_response(resource)) {
            suggested = textOr(webkit_uri_response_get_suggested_filename(response));
            mimeType = textOr(webkit_uri_response_get_mime_type(response));
        }
    }
    return documentName(suggested, mimeType, textOr(webkit_web_view_get_title(view)));
}

// With no main resource, `done` runs before this returns; otherwise it runs later, from the read's
// callback.
void DocumentSaver::save(WebKitWebView* view, const Glib::RefPtr<Gio::File>& file,
                         std::function<void(bool)> done) {
    auto* resource = webkit_web_view_get_main_resource(view);
    if (resource == nullptr) {
        done(false);
        return;
    }
    struct Job {
        Glib::RefPtr<Gio::File> file;
        std::function<void(bool)> done;
    };
    webkit_web_resource_get_data(
        resource, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes over the Job allocated below, so the early return frees it too.
            std::unique_ptr<Job> job(static_cast<Job*>(data));
            gsize length = 0;
            GError* error = nullptr;
            guchar* bytes =
                webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &length, &error);
            if (bytes == nullptr) {
                g_message("The document could not be read: %s", error->message);
                g_error_free(error);
                job->done(false);
                return;
            }
            // Replaced whole or not at all; the chooser has asked before a file is replaced.
            const bool written =
                g_file_replace_contents(job->file->gobj(), reinterpret_cast<const char*>(bytes), length,
                                        nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, nullptr, &error);
            // The write is synchronous, so the buffer can go whether or not it succeeded.
            g_free(bytes);
            if (!written) {
                g_message("The document could not be saved: %s", error->message);
                g_error_free(error);
            }
            job->done(written);
        },
        new Job{file, std::move(done)});
}

Glib::RefPtr<Gtk::FileChooserNative> DocumentSaver::offer(WebKitWebView* view, Gtk::Window& parent,
                                                          const std::filesystem::path& folder) {
    auto chooser = Gtk::FileChooserNative::create("Save Document", parent, Gtk::FileChooser::Action::SAVE,
                                                  "_Save", "_Cancel");
    chooser->set_modal(true);
    chooser->set_current_folder(Gio::File::create_for_path(folder.string()));
    chooser->set_current_name(nameFor(view));
    // Keeps the view alive while the chooser is open; the response handler releases it after
    // `save`, whose callback no longer uses the view.
    g_object_ref(view);
    // The chooser holds itself until answered; the handler lets go of it.
    chooser->signal_response().connect([chooser, view](int response) mutable {
        // Any other response, such as cancelling, writes nothing but still reaches the cleanup
        // below.
        if (response == GTK_RESPONSE_ACCEPT) {
            if (auto file = chooser->get_file())
                save(view, file, [](bool) {});
        }
        g_object_unref(view);
        chooser.reset();
    });
    chooser->show();
    return chooser;
}

} // namespace halvio::web::gtk
