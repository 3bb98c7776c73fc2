#pragma once

#include "platform/Platform.h"
#include "session/Session.h"
#include "support/RealLoopFakes.h"
#include "support/TestHttpsServer.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/init.h>
#include <memory>
#include <string>
#include <string_view>

namespace halvio::testing {

// What a test file of the web app screen starts with, once: GTK under `programName` (the engine
// keeps its data under it) and a loopback HTTPS server that only the test CA vouches for.
inline std::unique_ptr<TestServer> startWebScreenSuite(const char* programName) {
    g_set_prgname(programName);
    gtk_init();
    Gtk::init_gtkmm_internals();
    return std::make_unique<TestServer>(tlsFile("server.pem"), tlsFile("server-key.pem"));
}

// Each test's start: fresh fakes, and this computer signed in to the business "acme" with `key`.
inline void signInToAcme(RealLoopFakes& fakes, std::string_view key) {
    Platform::install(fakes.ports());
    ASSERT_TRUE(Session::shared().signIn("https://acme.halvio.localhost/?key=" + std::string(key)));
}

} // namespace halvio::testing
