/*
 * Tries the window focus watcher, the sleep inhibitor and the removal of website data against a
 * real display, session bus and web engine. A global environment starts a mock session manager and
 * then the single application, and the tests reach both through Desktop::get(). Windows are opened
 * or closed, other programs take the focus, and the results are read from counters, from the
 * mock's call log or from the engine's own list of sites. Signals and replies arrive on the main
 * loop, so the tests keep it turning with waitFor. Where nothing should happen, settle gives a
 * late signal time to show itself first.
 */
#include "platform/gtk/GtkProcessActivity.h"
#include "platform/gtk/WindowActivity.h"
#include "platform/linux/GlibMainQueue.h"
#include "support/RealLoop.h"
#include "web/gtk/WebKitWebsiteData.h"

#include <gdkmm/display.h>
#include <gdkmm/surface.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>
#include <libsoup/soup.h>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <webkit/webkit.h>

// Last: Xlib's macros (None, Bool, …) would clash with the C++ headers above.
#include <gdk/x11/gdkx.h>

namespace halvio {
namespace {

using namespace std::chrono_literals;
using halvio::testing::iterateUntil;

// An absolute path, so that another python3 earlier in PATH, which may lack the dbusmock module,
// is not picked up.
constexpr const char* systemPython = "/usr/bin/python3";

// Turns the default main context until the condition holds or the limit runs out, and the result
// tells which. A condition that is never true makes it a pause during which events are still
// handled.
template <typename Done> bool waitFor(Done done, std::chrono::milliseconds limit = 10s) {
    return iterateUntil(nullptr, done, limit);
}

// Lets the X server and the main loop finish what is under way, so that a signal that is not
// coming would have come by now.
void settle() {
    // Requests already made are sent to the X server and answered first; the waits below then deal
    // with the events that come of them.
    Gdk::Display::get_default()->sync();
    // A resignation waits this long for the focus to come to another of the application's windows.
    waitFor([] { return false; }, ActivityAnnouncer::resignDelay + 100ms);
    // Drains what is left, but for two seconds at most, so a source that is ready all the time
    // cannot hold the test up for ever.
    waitFor([] { return !g_main_context_pending(nullptr); }, 2s);
}

// GLib shares one session bus connection within a process, so calls made here stay in order with
// those that other code sends over it. The last inhibitor test relies on that order.
GDBusConnection* sessionBus() {
    static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return bus;
}

// Blocks for up to five seconds and gives null on any error, without telling which. Otherwise the
// caller owns the reply and has to unref it.
GVariant* call(const char* name, const char* path, const char* interface, const char* method,
               GVariant* arguments) {
    return g_dbus_connection_call_sync(sessionBus(), name, path, interface, method, arguments, nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
}

// A program started for a test, ended with it.
class Process {
public:
    // The list is taken by value so that the closing null can be added. A program that cannot be
    // started leaves process_ null, which started() reports.
    explicit Process(std::vector<const char*> argv) {
        argv.push_back(nullptr);
        process_ = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_SILENCE, nullptr);
    }
    ~Process() {
        if (process_ == nullptr)
            return;
        // Killing alone returns at once. The wait makes sure the program, and any window it had,
        // is gone before the next step.
        g_subprocess_force_exit(process_);
        g_subprocess_wait(process_, nullptr, nullptr);
        g_object_unref(process_);
    }
    // The object owns one reference to a running program, and a copy would end and release it a
    // second time.
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return process_ != nullptr; }
    bool exited() const { return process_ != nullptr && g_subprocess_get_if_exited(process_); }

private:
    GSubprocess* process_;
};

// GNOME's session manager as python3-dbusmock plays it: it records the calls, Inhibit answers a
// fresh cookie, or 0 (declined) for the reason "declined". GTK registers the application with it
// at start-up.
class SessionManager {
public:
    static constexpr const char* name = "org.gnome.SessionManager";
    static constexpr const char* path = "/org/gnome/SessionManager";

    SessionManager() : process_({systemPython, "-m", "dbusmock", "--session", name, path, name}) {}

    // Whether it is on the bus with its methods.
    bool ready() {
        // Python takes a while to start, and the process exists well before its name is on the
        // bus. Adding methods before then would fail.
        if (!process_.started() || !waitFor([] { return hasOwner(name); }, 15s))
            return false;
        // The types are text, number, text, number, so args[2] is the reason. The cookie is 4000
        // plus the length of the call log, so it is not 0, the answer for a declined request.
        return addMethod("Inhibit", "susu", "u",
                         "ret = 0 if args[2] == 'declined' else 4000 + len(self.call_log)") &&
               addMethod("Uninhibit", "u", "", "") &&
               addMethod("RegisterClient", "ss", "o", "ret = '/org/gnome/SessionManager/Client1'");
    }

    struct Call {
        std::string method;
        std::vector<std::string> arguments; // each as GVariant text
    };
    // Reads the mock's log in the order the calls were made. A request that fails gives an empty
    // list, just as a log without calls does.
    std::vector<Call> calls() {
        std::vector<Call> result;
        GVariant* reply = mock("GetCalls", nullptr);
        if (reply == nullptr)
            return result;
        GVariantIter* list = nullptr;
        g_variant_get(reply, "(a(tsav))", &list);
        const char* method = nullptr;
        GVariantIter* arguments = nullptr;
        // The time of the call is skipped. "&s" only borrows the method's name from the reply, so
        // it is copied into the entry before the reply is released, and the inner iterator is new
        // on each turn and has to be freed each time.
        while (g_variant_iter_next(list, "(t&sav)", nullptr, &method, &arguments)) {
            Call entry{method, {}};
            GVariant* argument = nullptr;
            while (g_variant_iter_next(arguments, "v", &argument)) {
                // FALSE leaves the type out, so a number reads 12 and not "uint32 12", while text
                // keeps its quotes, as in 'declined'. The tests compare with exactly these forms.
                gchar* text = g_variant_print(argument, FALSE);
                entry.arguments.emplace_back(text);
                g_free(text);
                g_variant_unref(argument);
            }
            g_variant_iter_free(arguments);
            result.push_back(std::move(entry));
        }
        g_variant_iter_free(list);
        g_variant_unref(reply);
        return result;
    }
    void clearCalls() {
        if (GVariant* reply = mock("ClearCalls", nullptr))
            g_variant_unref(reply);
    }

private:
    // Asks the bus itself, which answers even while the mock is still starting. A failed call
    // counts as no owner, so the wait simply goes on.
    static bool hasOwner(const char* bus) {
        GVariant* reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "NameHasOwner", g_variant_new("(s)", bus));
        gboolean owned = FALSE;
        if (reply != nullptr) {
            g_variant_get(reply, "(b)", &owned);
            g_variant_unref(reply);
        }
        return owned;
    }
    GVariant* mock(const char* method, GVariant* arguments) {
        return call(name, path, "org.freedesktop.DBus.Mock", method, arguments);
    }
    bool addMethod(const char* method, const char* in, const char* out, const char* code) {
        // A successful AddMethod has nothing to say, so that a reply came at all is the whole
        // result.
        GVariant* reply = mock("AddMethod", g_variant_new("(sssss)", "", method, in, out, code));
        if (reply != nullptr)
            g_variant_unref(reply);
        return reply != nullptr;
    }

    Process process_;
};

// One application and one engine for the whole program, as in the real one. The session
// manager is on the bus before the application starts, because GTK looks for it only then.
class Desktop : public ::testing::Environment {
public:
    static Desktop& get() { return *instance_; }

    void SetUp() override {
        // The engine keeps its data under the program's name in the run's own XDG folders.
        g_set_prgname("halvio-test");
        sessionManager = std::make_unique<SessionManager>();
        ASSERT_TRUE(sessionManager->ready()) << "python3-dbusmock did not start";
        application = Gtk::Application::create("com.halvio.Desktop.PlatformBackendsTest");
        ASSERT_TRUE(application->register_application());
    }
    void TearDown() override {
        // The reverse of the start: the application goes while its session manager is still on the
        // bus.
        application.reset();
        sessionManager.reset();
    }

    std::unique_ptr<SessionManager> sessionManager;
    Glib::RefPtr<Gtk::Application> application;

private:
    friend const ::testing::Environment* install();
    // A plain pointer for finding the environment. GoogleTest owns the object once it is
    // registered and deletes it at the end.
    static inline Desktop* instance_ = nullptr;
};

const ::testing::Environment* install() {
    Desktop::instance_ = new Desktop;
    return ::testing::AddGlobalTestEnvironment(Desktop::instance_);
}
// Its initialiser runs before main, so the environment is registered before the tests start. The
// value itself is not needed, hence maybe_unused.
[[maybe_unused]] const ::testing::Environment* const desktop = install();

// An activity of the application with a count of what it announced.
struct Watcher {
    Watcher() {
        activity.becameActive().connect([this] { ++became; });
        activity.resignedActive().connect([this] { ++resigned; });
    }
    // The handlers hold `this`, so in a copy they would go on counting in the original.
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Declared before the activity, which is built with it, and therefore destroyed after it.
    GlibMainQueue queue;
    WindowActivity activity{Desktop::get().application, queue};
    int became = 0;
    int resigned = 0;
};

// Windows of the application made for one test, and an activity that has watched them from
// before the first one opened.
class WindowActivityTest : public ::testing::Test {
protected:
    // Adding the window to the application is what makes it count as one of its own. The returned
    // reference stays good as more are opened, since the vector moves only the pointers.
    Gtk::Window& open(const char* title) {
        auto& window = *windows_.emplace_back(std::make_unique<Gtk::Window>());
        window.set_title(title);
        window.set_default_size(320, 200);
        Desktop::get().application->add_window(window);
        window.present();
        return window;
    }

    std::vector<std::unique_ptr<Gtk::Window>> windows_;
    // Declared last, so it is destroyed before the windows, and their going at the end of a test
    // is no longer watched.
    Watcher watcher_;
};

TEST_F(WindowActivityTest, PresentingAWindowMakesTheApplicationActiveOnce) {
    EXPECT_FALSE(watcher_.activity.active());
    open("A");
    ASSERT_TRUE(waitFor([&] { return watcher_.became > 0; }));
    // The first signal has come already; this leaves time for a second one, which the exact count
    // would then show.
    settle();
    EXPECT_EQ(watcher_.became, 1);
    EXPECT_EQ(watcher_.resigned, 0);
    EXPECT_TRUE(watcher_.activity.active());
}

TEST_F(WindowActivityTest, FocusMovingBetweenItsOwnWindowsIsNeitherResignNorBecome) {
    Gtk::Window& a = open("A");
    ASSERT_TRUE(waitFor([&] { return watcher_.became > 0; }));
    Gtk::Window& b = open("B");
    // Both sides are checked, because the focus can leave one window before it reaches the other.
    // That gap is what must not be announced as resigning.
    ASSERT_TRUE(waitFor([&] { return b.is_active() && !a.is_active(); }));
    a.present();
    ASSERT_TRUE(waitFor([&] { return a.is_active() && !b.is_active(); }));
    settle();
    EXPECT_EQ(watcher_.became, 1);
    EXPECT_EQ(watcher_.resigned, 0);
}

TEST_F(WindowActivityTest, FocusGoingToAnotherProgramResignsAndComingBackBecomesActive) {
    Gtk::Window& a = open("A");
    ASSERT_TRUE(waitFor([&] { return watcher_.became > 0; }));

    {
        // xev's window, activated the way a pager or a click would.
        Process other({"xev", "-name", "halvio-other-program", "-event", "structure"});
        // With --sync the search waits until xev's window exists, so the two programs can be
        // started right after each other.
        Process activate(
            {"xdotool", "search", "--sync", "--name", "^halvio-other-program$", "windowactivate"});
        ASSERT_TRUE(other.started() && activate.started()) << "xev and xdotool are needed";
        ASSERT_TRUE(waitFor([&] { return watcher_.resigned > 0; }));
        settle();
        EXPECT_EQ(watcher_.resigned, 1);
        EXPECT_FALSE(watcher_.activity.active());

        // The other program is still running here, so the focus comes back because the window
        // asked for it and not because its rival closed.
        a.present();
        ASSERT_TRUE(waitFor([&] { return watcher_.became > 1; }));
        settle();
    }
    EXPECT_EQ(watcher_.became, 2);
    EXPECT_EQ(watcher_.resigned, 1);
    EXPECT_TRUE(watcher_.activity.active());
}

TEST_F(WindowActivityTest, TheLastActiveWindowClosedOrDestroyedResigns) {
    const struct {
        const char* how;
        void (*end)(std::unique_ptr<Gtk::Window>&);
    } ways[] = {
        {"closed", [](std::unique_ptr<Gtk::Window>& window) { window->close(); }},
        {"destroyed", [](std::unique_ptr<Gtk::Window>& window) { window.reset(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Made anew for each way and before its window opens, so its counts begin at zero and
        // cover the window's whole life.
        Watcher early;
        open("A");
        ASSERT_TRUE(waitFor([&] { return early.became > 0; }));
        // One made now takes the window it finds into account.
        Watcher late;
        EXPECT_TRUE(late.activity.active());

        // Closing leaves the window object in the vector, while the second way destroys it and
        // leaves a null entry. Each round opens its own window, so back() is the one in front.
        way.end(windows_.back());
        ASSERT_TRUE(waitFor([&] { return early.resigned > 0 && late.resigned > 0; }));
        settle();
        EXPECT_EQ(early.resigned, 1);
        EXPECT_EQ(late.resigned, 1);
        // It was created while a window already had the focus: it starts out active and has
        // nothing to announce until the end.
        EXPECT_EQ(late.became, 0);
    }
}

class GtkProcessActivityTest : public ::testing::Test {
protected:
    // The log lasts as long as the mock does, so it is emptied for each test to count from zero.
    void SetUp() override { Desktop::get().sessionManager->clearCalls(); }
    // Without this a window could still be in front in the next test, where the inhibitor is
    // expected to name none.
    void TearDown() override { windows_.clear(); }

    // The inhibitor calls; other clients of the bus (the accessibility bus) register too.
    std::vector<SessionManager::Call> calls() {
        auto all = Desktop::get().sessionManager->calls();
        std::erase_if(all, [](const auto& call) { return call.method == "RegisterClient"; });
        return all;
    }

    GtkProcessActivity activity_{Desktop::get().application};
    std::vector<std::unique_ptr<Gtk::Window>> windows_;
};

TEST_F(GtkProcessActivityTest, TheSessionManagersCookieIsHeldUntilEnd) {
    auto& window = *windows_.emplace_back(std::make_unique<Gtk::Window>());
    Desktop::get().application->add_window(window);
    window.present();
    ASSERT_TRUE(waitFor([&] { return window.is_active(); }));
    // On X11 a window is named to the session manager by its X id, so the test takes the same id
    // from the surface for comparison.
    const auto xid = gdk_x11_surface_get_xid(window.get_surface()->gobj());

    const ProcessActivity::Token token = activity_.begin("Talking with Zephy");
    EXPECT_NE(token, ProcessActivity::none);
    // Read without waiting: begin returns only once it has the session manager's answer, so the
    // call is in the log by now.
    auto made = calls();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].method, "Inhibit");
    ASSERT_EQ(made[0].arguments.size(), 4u);
    // The window in front, the reason as given, and idle (8) with suspend (4).
    EXPECT_EQ(made[0].arguments[1], std::to_string(xid));
    EXPECT_EQ(made[0].arguments[2], "'Talking with Zephy'");
    EXPECT_EQ(made[0].arguments[3], "12");

    activity_.end(token);
    // Unlike begin, end hands back no answer to show that its call has arrived, so the log is read
    // until it appears.
    ASSERT_TRUE(waitFor([&] { return calls().size() == 2; }));
    made = calls();
    EXPECT_EQ(made[1].method, "Uninhibit");
    // The token is the cookie itself, so the number given back must be the one that was handed
    // out.
    EXPECT_EQ(made[1].arguments, std::vector<std::string>{std::to_string(token)});
}

TEST_F(GtkProcessActivityTest, ADeclinedRequestHoldsNothingAndItsEndIsNoCall) {
    const ProcessActivity::Token token = activity_.begin("declined");
    EXPECT_EQ(token, ProcessActivity::none);
    activity_.end(token);
    // Sent after the end on the same connection: an Uninhibit would be listed before it.
    const auto made = calls();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].method, "Inhibit");
    EXPECT_EQ(made[0].arguments.at(1), "0") << "no window of the program is in front";
}

// A page served from loopback that leaves a cookie and local storage behind.
class SiteServer {
public:
    SiteServer() {
        soup_server_add_handler(server_, nullptr, &SiteServer::handle, nullptr, nullptr);
        // Port 0 lets the system choose a free one. If listening fails, the address stays empty,
        // and the test checks for that before loading anything.
        if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr))
            return;
        // Not soup_server_get_uris: libsoup 3.2 leaks an address in it.
        GSList* listeners = soup_server_get_listeners(server_);
        GSocketAddress* bound = g_socket_get_local_address(G_SOCKET(listeners->data), nullptr);
        url_ = "http://127.0.0.1:" +
               std::to_string(g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound))) + "/";
        g_object_unref(bound);
        // Only the list is ours to free; the sockets in it belong to the server.
        g_slist_free(listeners);
    }
    ~SiteServer() {
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
    SiteServer(const SiteServer&) = delete;
    SiteServer& operator=(const SiteServer&) = delete;

    const std::string& url() const { return url_; }

private:
    static void handle(SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer) {
        static constexpr char page[] =
            "<!doctype html><title>visit</title><script>localStorage.setItem('seen', 'yes')</script>";
        // Max-Age gives the cookie a life of 3600 seconds, an hour, so it does not expire while
        // the test runs.
        soup_message_headers_append(soup_server_message_get_response_headers(message), "Set-Cookie",
                                    "visit=1; Max-Age=3600; Path=/");
        soup_server_message_set_status(message, 200, nullptr);
        // The length leaves out the closing zero of the array. The page is static, so the server
        // can use it in place without a copy.
        soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, page, sizeof page - 1);
    }

    SoupServer* server_ = soup_server_new(nullptr, nullptr);
    std::string url_;
};

// What the default session holds: each site's name and the kinds of data it has.
std::map<std::string, unsigned> storedSites() {
    struct Outcome {
        bool done = false;
        std::map<std::string, unsigned> sites;
    };
    // Shared with the callback, which may come after a wait that gave up.
    auto outcome = std::make_shared<Outcome>();
    webkit_website_data_manager_fetch(
        webkit_network_session_get_website_data_manager(webkit_network_session_get_default()),
        WEBKIT_WEBSITE_DATA_ALL, nullptr,
        [](GObject* manager, GAsyncResult* result, gpointer data) {
            // The callback owns the small heap object that holds its share of the outcome, and
            // this deletes it on the way out. The outcome thus lives until both sides are done
            // with it.
            const std::unique_ptr<std::shared_ptr<Outcome>> out(static_cast<std::shared_ptr<Outcome>*>(data));
            GList* list = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager),
                                                                   result, nullptr);
            for (GList* item = list; item != nullptr; item = item->next) {
                auto* site = static_cast<::WebKitWebsiteData*>(item->data);
                (*out)->sites[webkit_website_data_get_name(site)] = webkit_website_data_get_types(site);
            }
            g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
            (*out)->done = true;
        },
        new std::shared_ptr<Outcome>(outcome));
    EXPECT_TRUE(waitFor([&] { return outcome->done; }));
    return outcome->sites;
}

TEST(WebKitWebsiteDataTest, RemoveAllLeavesNothingStoredAndThenRuns) {
    SiteServer server;
    ASSERT_FALSE(server.url().empty());
    // A new widget starts with a floating reference, which is turned into one the pointer owns.
    // The view uses the default session, the same one storedSites asks.
    const std::unique_ptr<WebKitWebView, decltype(&g_object_unref)> view(
        WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new())), &g_object_unref);
    webkit_web_view_load_uri(view.get(), server.url().c_str());
    constexpr unsigned cookieAndStorage = WEBKIT_WEBSITE_DATA_COOKIES | WEBKIT_WEBSITE_DATA_LOCAL_STORAGE;
    ASSERT_TRUE(waitFor(
        [] {
            // Asked anew on each turn, since the page stores its data some time after loading. A
            // site not yet listed reads as 0, and both bits must be set, so the cookie alone does
            // not end the wait.
            auto sites = storedSites();
            return (sites["127.0.0.1"] & cookieAndStorage) == cookieAndStorage;
        },
        30s))
        << "the page's cookie and storage were not stored";

    bool done = false;
    web::gtk::WebKitWebsiteData data;
    data.removeAll([&] { done = true; });
    EXPECT_FALSE(done) << "the engine's network process cannot have answered yet";
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The whole map is compared, so data left by any site would fail the test, not only data from
    // the page loaded here.
    EXPECT_EQ(storedSites(), (std::map<std::string, unsigned>{}));
}

} // namespace
} // namespace halvio
