// The web engine's data and cache folders read-only: the business page still shows, and works.

#include "platform/linux/GlibMainQueue.h"
#include "session/Session.h"
#include "support/RealLoopFakes.h"
#include "support/TestHttpsServer.h"
#include "support/WebTesting.h"
#include "web/WebCommands.h"
#include "web/gtk/WebAppScreen.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace halvio;
using namespace halvio::testing;

namespace {

// The sign-in link and the page's address both carry this key, so the page opened belongs to the
// business signed in to.
constexpr const char* businessKey = "abcdefghijklmnopqrstuvwx";

// Root writes through permission bits, so it gets read-only mounts in a mount namespace of its
// own (the engine's processes inherit it); anyone else gets folders without write permission.
std::string makeReadOnly(const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders)
        std::filesystem::create_directories(folder);
    if (geteuid() != 0) {
        // This replaces the whole mode, leaving the owner read and search only: the folder can be
        // listed and entered, but nothing can be created in it.
        for (const auto& folder : folders)
            std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
        return {};
    }
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("unshare: ") + std::strerror(errno);
    // A new namespace's mounts may still be shared with the one it was copied from. Making the
    // whole tree private keeps the mounts below from spreading to the rest of the machine.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    for (const auto& folder : folders) {
        // An empty read-only tmpfs hides whatever the folder held before, and refuses writes even
        // from root.
        if (mount("tmpfs", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            return std::string("mount: ") + std::strerror(errno);
    }
    return {};
}

// Finds out by trying, because permission bits say nothing about what root may do or about a
// read-only mount.
bool writable(const std::filesystem::path& folder) {
    const auto probe = folder / "probe";
    // The stream is false when the file could not be opened. One character may still sit in its
    // buffer at this point, so the answer is about creating the file, not about room on the disk.
    const bool written = static_cast<bool>(std::ofstream(probe) << "x");
    std::error_code ignored;
    // The overload with an error code does not throw when the folder refuses the removal.
    std::filesystem::remove(probe, ignored);
    return written;
}

// The folders, the queue and the server are made once for the suite, while the fakes, the window
// and the screen are new for each test.
class WebDataFaultsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Before any thread starts: a new mount namespace is the calling thread's alone.
        folders = {std::filesystem::path(g_get_user_data_dir()) / "halvio",
                   std::filesystem::path(g_get_user_cache_dir()) / "halvio"};
        // The error is kept rather than reported here, so that SetUp fails the test before
        // anything runs against folders that were left writable.
        setupError = makeReadOnly(folders);
        // The program's name, so the engine keeps its data where the program's would be.
        g_set_prgname("halvio");
        // GTK itself has to be initialised before gtkmm registers its wrapper types. No
        // Gtk::Application is created here to do either.
        gtk_init();
        Gtk::init_gtkmm_internals();
        queue = std::make_shared<GlibMainQueue>();
        server = std::make_unique<TestServer>(tlsFile("server.pem"), tlsFile("server-key.pem"));
        // Secure needs the HTTPS this server speaks, and leaving out HttpOnly lets the page's
        // script read the cookie back. Max-Age makes it a lasting cookie, the kind an engine would
        // normally write to disk.
        server->replies["/"] = {200,
                                "text/html",
                                R"(<!doctype html><html><head><meta charset="utf-8">
<title>Acme</title></head><body><h1>Today</h1></body></html>)",
                                {{"Set-Cookie", "seen=1; Secure; Max-Age=3600"}}};
    }
    static void TearDownTestSuite() {
        server.reset();
        queue.reset();
    }

    void SetUp() override {
        ASSERT_EQ(setupError, "");
        Platform::install(fakes.ports());
        ASSERT_TRUE(
            Session::shared().signIn("https://acme.halvio.localhost/?key=" + std::string(businessKey)));
    }
    void TearDown() override {
        // Destroying the window also destroys the screen it holds, so this comes first, while the
        // installed ports are still in place.
        window.reset();
        Platform::install({});
    }

    // The port is known only once the server runs, so the address is built on demand.
    std::string business() const {
        return "https://acme.halvio.localhost:" + std::to_string(server->port()) + "/?key=" + businessKey;
    }

    static inline std::vector<std::filesystem::path> folders;
    static inline std::string setupError;
    static inline std::shared_ptr<GlibMainQueue> queue;
    static inline std::unique_ptr<TestServer> server;

    // Initialised when the fixture is constructed, which is after SetUpTestSuite has filled the
    // shared queue.
    RealLoopFakes fakes{queue};
    std::unique_ptr<Gtk::Window> window;
    // Not owned: the window holds this managed widget, so the pointer is good only while the
    // window lives.
    web::gtk::WebAppScreen* screen = nullptr;
};

TEST_F(WebDataFaultsTest, TheBusinessPageShowsWithReadOnlyDataFolders) {
    // Without this check the test could pass on ordinary writable folders and prove nothing.
    for (const auto& folder : folders)
        ASSERT_FALSE(writable(folder)) << folder;

    window = std::make_unique<Gtk::Window>();
    window->set_default_size(1000, 700);
    web::gtk::Coordinator::Options options{tlsFile("ca.pem"),
                                           [] { return std::filesystem::temp_directory_path(); }};
    screen = Gtk::make_managed<web::gtk::WebAppScreen>(*Url::parse(business()), Platform::current(), options);
    window->set_child(*screen);
    window->present();

    ASSERT_TRUE(waitFor([] { return web::WebCommands::shared().pageReady; }, std::chrono::seconds{30}));
    WebKitWebView* view = screen->webView().view();
    // The title can still be null after the page reports ready, and building a string from null is
    // undefined, so null counts as not yet.
    ASSERT_TRUE(waitFor([&] {
        const char* title = webkit_web_view_get_title(view);
        return title != nullptr && std::string(title) == "Acme";
    }));
    EXPECT_FALSE(screen->state().offline());
    EXPECT_FALSE(screen->offlineCard().get_visible());
    // What the page keeps for itself now lives in memory only, and still works.
    EXPECT_EQ(evaluate(view, "localStorage.setItem('k', 'v'); localStorage.getItem('k')"), "v");
    // A script sees only the name and value, not the attributes sent with them.
    EXPECT_EQ(evaluate(view, "document.cookie"), "seen=1");
    EXPECT_EQ(evaluate(view, "document.querySelector('h1').textContent"), "Today");
    for (const auto& folder : folders)
        EXPECT_FALSE(writable(folder)) << folder;
}

} // namespace
