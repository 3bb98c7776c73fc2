#include "web/gtk/PagePrinter.h"

#include <gtk/gtkunixprint.h>
#include <memory>

namespace halvio::web::gtk {

namespace {

struct Outcome {
    std::function<void(bool)> done;
    bool failed = false;
};

// The operation lives until the engine says how it ended; nothing else holds it.
WebKitPrintOperation* operationFor(WebKitWebView* view, std::function<void(bool)> done) {
    auto* operation = webkit_print_operation_new(view);
    auto* outcome = new Outcome{std::move(done)};
    g_signal_connect(operation, "failed",
                     G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer data) {
                         g_message("Printing failed: %s", error->message);
                         static_cast<Outcome*>(data)->failed = true;
                     }),
                     outcome);
    g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation* self, gpointer data) {
                         std::unique_ptr<Outcome> ended(static_cast<Outcome*>(data));
                         if (ended->done)
                             ended->done(!ended->failed);
                         g_object_unref(self);
                     }),
                     outcome);
    g_object_set_data(G_OBJECT(operation), "halvio-outcome", outcome);
    return operation;
}

// The engine's print dialog is transient for the window but not modal to it: made so as it
// appears, so that the window waits for it like for every other dialog of the program.
gulong makePrintDialogsModal(GtkWindow* parent) {
    return g_signal_connect(
        gtk_window_get_toplevels(), "items-changed",
        G_CALLBACK(+[](GListModel* toplevels, guint position, guint, guint added, gpointer owner) {
            for (guint index = position; index < position + added; ++index) {
                auto* window = GTK_WINDOW(g_list_model_get_item(toplevels, index));
                if (GTK_IS_PRINT_UNIX_DIALOG(window) && gtk_window_get_transient_for(window) == owner)
                    gtk_window_set_modal(window, TRUE);
                g_object_unref(window);
            }
        }),
        parent);
}

} // namespace

void PagePrinter::withDialog(WebKitWebView* view, GtkWindow* parent) {
    auto* operation = operationFor(view, {});
    const auto watch = makePrintDialogsModal(parent);
    struct Unwatch {
        gulong id;
        ~Unwatch() { g_signal_handler_disconnect(gtk_window_get_toplevels(), id); }
    } unwatch{watch};
    // The dialog runs until it is answered. Cancelled, the operation never starts, so it never
    // finishes either.
    if (webkit_print_operation_run_dialog(operation, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
        gpointer outcome = nullptr;
        g_signal_handlers_disconnect_matched(operation, G_SIGNAL_MATCH_ID,
                                             g_signal_lookup("finished", WEBKIT_TYPE_PRINT_OPERATION), 0,
                                             nullptr, nullptr, nullptr);
        outcome = g_object_steal_data(G_OBJECT(operation), "halvio-outcome");
        delete static_cast<Outcome*>(outcome);
        g_object_unref(operation);
    }
}

void PagePrinter::withSettings(WebKitWebView* view, GtkPrintSettings* settings,
                               std::function<void(bool)> done) {
    auto* operation = operationFor(view, std::move(done));
    webkit_print_operation_set_print_settings(operation, settings);
    webkit_print_operation_print(operation);
}

} // namespace halvio::web::gtk
