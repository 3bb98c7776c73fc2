/*
 * Runs the demo service from the command line until SIGINT or SIGTERM. Options are parsed and
 * given defaults, the certificate is loaded, and the service must be listening before its address
 * is printed and the main loop starts. Exit status is 2 for bad options, 1 when the certificate or
 * the port fails, and 0 after a signal.
 */
#include "DemoService.h"
#include "platform/BuildSettings.h"

#include <cstdio>
#include <glib-unix.h>
#include <string>

namespace {

// GLib calls this from the main loop, not inside the signal handler itself, so ordinary GLib calls
// are allowed here.
gboolean quit(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

int main(int argc, char** argv) {
    // Tests read the first line through a pipe as soon as it is written.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    gint port = 443;
    gint setupPolls = 3;
    gchar* state = nullptr;
    gchar* certificate = nullptr;
    gchar* key = nullptr;
    const GOptionEntry entries[] = {
        {"port", 0, 0, G_OPTION_ARG_INT, &port, "Port on 127.0.0.1 (0: any free port; default 443)", "N"},
        {"state", 0, 0, G_OPTION_ARG_FILENAME, &state,
         "Folder for the businesses and the codes/<email> files", "DIR"},
        {"certificate", 0, 0, G_OPTION_ARG_FILENAME, &certificate, "Server certificate (PEM)", "FILE"},
        {"key", 0, 0, G_OPTION_ARG_FILENAME, &key, "Server certificate's private key (PEM)", "FILE"},
        {"setup-polls", 0, 0, G_OPTION_ARG_INT, &setupPolls, "Create polls answered pending (default 3)",
         "N"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    GOptionContext* context = g_option_context_new("- local stand-in of the hosted Halvio service");
    g_option_context_add_main_entries(context, entries, nullptr);
    GError* error = nullptr;
    const bool parsed = g_option_context_parse(context, &argc, &argv, &error);
    g_option_context_free(context);
    // The range check must come before the cast to guint16 below, which would turn 70000 into
    // 4464. A range failure leaves error null, so the message is chosen by that.
    if (!parsed || port < 0 || port > 65535 || setupPolls < 0) {
        g_printerr("%s\n", error != nullptr ? error->message : "--port and --setup-polls are out of range");
        g_clear_error(&error);
        return 2;
    }

    // The paths are copied into std::string here, so the option strings can be freed straight
    // after; g_free accepts the null of an option not given.
    const std::string certificateFile =
        certificate != nullptr ? certificate : HALVIO_DEMO_CA_DIR "/server.pem";
    const std::string keyFile = key != nullptr ? key : HALVIO_DEMO_CA_DIR "/server-key.pem";
    const std::string stateDir =
        state != nullptr ? state : std::string(g_get_user_state_dir()) + "/halvio-demo-service";
    g_free(certificate);
    g_free(key);
    g_free(state);

    GTlsCertificate* tls = g_tls_certificate_new_from_files(certificateFile.c_str(), keyFile.c_str(), &error);
    if (tls == nullptr) {
        g_printerr("certificate %s: %s\n", certificateFile.c_str(), error->message);
        g_error_free(error);
        return 1;
    }
    halvio::demo::DemoService service({std::string(halvio::build::serviceDomain), stateDir, setupPolls}, tls);
    // Gives up only the reference held here, once the service has been constructed with the
    // certificate.
    g_object_unref(tls);
    std::string failure;
    if (!service.listen(static_cast<guint16>(port), failure)) {
        g_printerr("cannot listen on 127.0.0.1:%d: %s\n", port, failure.c_str());
        return 1;
    }
    // Asks the service for its port instead of printing the option, since with --port 0 the number
    // is known only after listen().
    g_print("listening on 127.0.0.1:%u\n", static_cast<unsigned>(service.port()));
    g_print("service https://%s:%u/, state in %s\n", halvio::build::serviceDomain.data(),
            static_cast<unsigned>(service.port()), stateDir.c_str());

    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // Until these are added, either signal ends the process in the default way. Afterwards it
    // makes g_main_loop_run return, so main unwinds and the service's destructor runs.
    g_unix_signal_add(SIGINT, &quit, loop);
    g_unix_signal_add(SIGTERM, &quit, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    return 0;
}
