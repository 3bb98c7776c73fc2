// Other sites' addresses in the business window, on the real engine: a main-frame load of another
// host leaves for the browser before any request is made, however the page starts it, and frames
// of other sites stay in place. The business and the other sites are loopback HTTPS servers that
// only the test CA vouches for.

#include "platform/linux/GlibMainQueue.h"
#include "session/Session.h"
#include "support/RealLoopFakes.h"
#include "support/TestHttpsServer.h"
#include "support/WebScreenSuite.h"
#include "support/WebTesting.h"
#include "web/WebCommands.h"
#include "web/gtk/WebAppScreen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

using namespace halvio;
using namespace halvio::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The same value signs the session in and goes into the page's address as `key`, so a test that
// changes one has to change the other.
constexpr const char* businessKey = "abcdefghijklmnopqrstuvwx";

// Served at "/" for every business host, so the title is "Acme" whichever business is open. The
// arrays on `window` are how a test looks inside the page: frames push their messages to `framed`,
// and commands that reach the page push their names to `actions`. submitTo sends one field,
// amount=42.
constexpr const char* businessPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Acme</title>
</head><body><h1>Today</h1><script>
window.framed = [];
window.actions = [];
window.halvioAppAction = (name) => window.actions.push(name);
window.addEventListener('message', (event) => window.framed.push(event.data));
function submitTo(method, action) {
  const form = document.createElement('form');
  form.method = method;
  form.action = action;
  const field = document.createElement('input');
  field.name = 'amount';
  field.value = '42';
  form.append(field);
  document.body.append(form);
  form.submit();
}
function frame(address) {
  const element = document.createElement('iframe');
  element.src = address;
  document.body.append(element);
}
</script></body></html>)";

// A frame that moves on by itself once, then tells the page it arrived.
constexpr const char* framedPage = R"(<!doctype html><title>Framed</title><script>
if (location.pathname === '/framed') location.href = '/framed-next';
else parent.postMessage('arrived', '*');
</script>)";

// How the page leaves for the other host.
enum class Way { FormPost, FormGet, Script, Redirect };
// Where to: another host of the business's own site (the engine keeps the load in the page's
// process), another site (the engine moves the load to a new process), a plain http site (the
// engine tells it no request's destination), or nowhere reachable.
enum class Where { SameSite, OtherSite, PlainHttpSite, Unreachable };

// `name` ends up in the test's own name, so it must be unique among the cases and made of letters,
// digits and underscores.
struct LeavingCase {
    const char* name;
    Way way;
    Where where;
};

// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw bytes.
void PrintTo(const LeavingCase& c, std::ostream* out) {
    *out << c.name;
}

std::string caseName(const ::testing::TestParamInfo<LeavingCase>& info) {
    return info.param.name;
}

// An address of this machine outside loopback, which the engine does not count as trustworthy;
// nothing when it has none.
GInetAddress* addressOutsideLoopback() {
    ifaddrs* interfaces = nullptr;
    // On failure there is no list to free, so leaving early is right.
    if (getifaddrs(&interfaces) != 0)
        return nullptr;
    GInetAddress* found = nullptr;
    // The test on `found` ends the walk at the first match, so one address at most is allocated.
    for (auto* entry = interfaces; entry != nullptr && found == nullptr; entry = entry->ifa_next) {
        // An interface can be listed without an address, so the null test has to come before the
        // family is read. What passes is an IPv4 address of an interface that is up and is not
        // loopback.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
            continue;
        const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        // Copies the four address bytes, already in network order, so the result outlives the list
        // freed below. The caller owns the reference.
        found = g_inet_address_new_from_bytes(reinterpret_cast<const guint8*>(&inet->sin_addr),
                                              G_SOCKET_FAMILY_IPV4);
    }
    freeifaddrs(interfaces);
    return found;
}

// A plain HTTP server that records the paths asked for and answers each with a small page.
class PlainServer {
public:
    explicit PlainServer(GInetAddress* address) : server_(soup_server_new(nullptr, nullptr)) {
        // A null path makes this the handler for every path. It keeps `this` as a bare pointer,
        // which is why the class can be neither copied nor moved.
        soup_server_add_handler(
            server_, nullptr,
            +[](SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer self) {
                static_cast<PlainServer*>(self)->paths.emplace_back(path);
                // 20 is the length of the body in bytes: 7 for the opening tag, 5 for "Plain", 8
                // for the closing tag. It must change with the text. As static memory, the literal
                // is neither copied nor freed.
                soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC,
                                                 "<title>Plain</title>", 20);
                soup_server_message_set_status(message, 200, nullptr);
            },
            this, nullptr);
        // Port 0 lets the system pick a free port; the one it picked is read back after listening.
        GSocketAddress* socket = g_inet_socket_address_new(address, 0);
        GError* error = nullptr;
        // A failure is recorded without leaving, as a fatal assertion cannot be used in a
        // constructor; `port_` then stays 0.
        if (!soup_server_listen(server_, socket, static_cast<SoupServerListenOptions>(0), &error)) {
            ADD_FAILURE() << "listen: " << error->message;
            g_error_free(error);
        } else {
            // The list is ours to free, but the sockets in it stay the server's. One address was
            // listened on, so the first entry is the one wanted.
            GSList* listeners = soup_server_get_listeners(server_);
            GSocketAddress* bound = g_socket_get_local_address(G_SOCKET(listeners->data), nullptr);
            port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
            g_object_unref(bound);
            g_slist_free(listeners);
        }
        g_object_unref(socket);
        char* text = g_inet_address_to_string(address);
        host_ = text;
        g_free(text);
    }
    ~PlainServer() {
        // Closes the listening socket and open connections before the reference goes, so the
        // handler is not called with a destroyed object.
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
    PlainServer(const PlainServer&) = delete;
    PlainServer& operator=(const PlainServer&) = delete;

    // `path` has to start with a slash. The host is always IPv4 here, so it needs no brackets
    // before the port.
    std::string url(std::string_view path) const {
        return "http://" + host_ + ":" + std::to_string(port_) + std::string(path);
    }

    // In order of arrival. The server lives as long as the suite, so SetUp empties this before
    // each test.
    std::vector<std::string> paths;

private:
    SoupServer* server_;
    std::string host_;
    guint16 port_ = 0;
};

// One engine, three servers and one set of ports for the whole file; every test gets fresh fakes,
// a signed-in session and a new window with a new screen.
class OtherSitesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        business = startWebScreenSuite("halvio-ui-test");
        queue = std::make_shared<GlibMainQueue>();
        other = std::make_unique<TestServer>(tlsFile("server.pem"), tlsFile("server-key.pem"));
        // Without such an address `plain` stays null, and the cases that need it must skip before
        // they call elsewhere().
        if (GInetAddress* outside = addressOutsideLoopback()) {
            plain = std::make_unique<PlainServer>(outside);
            g_object_unref(outside);
        }
        {
            // The probe takes a free port and gives it up at the end of the block, which leaves a
            // port number where nothing listens: a connection there is refused instead of hanging.
            TestServer probe(tlsFile("server.pem"), tlsFile("server-key.pem"));
            deadPort = probe.port();
        }
        business->replies["/"] = {200, "text/html", businessPage, {}};
        business->replies["/second"] = {200, "text/html", "<title>Second</title><p>second page</p>", {}};
        // Both paths serve the same page; its script looks at the path to choose between moving on
        // and reporting its arrival. One frame therefore makes two requests and sends one message.
        other->replies["/framed"] = {200, "text/html", framedPage, {}};
        other->replies["/framed-next"] = {200, "text/html", framedPage, {}};
        // Other sites have certificates the system trusts; here the test CA stands in for that.
        GTlsCertificate* certificate =
            g_tls_certificate_new_from_file(tlsFile("server.pem").c_str(), nullptr);
        // The exception is per host name, so both names that elsewhere() gives the `other` server
        // are needed. The unreachable host needs none, as no connection gets as far as a
        // certificate.
        for (const char* host : {"other.halvio.localhost", "localhost"})
            webkit_network_session_allow_tls_certificate_for_host(webkit_network_session_get_default(),
                                                                  certificate, host);
        g_object_unref(certificate);
    }
    static void TearDownTestSuite() {
        // Released here because static pointers would otherwise be destroyed only after main() has
        // returned.
        business.reset();
        other.reset();
        plain.reset();
        queue.reset();
    }

    void SetUp() override {
        // The servers are shared by the suite, so their logs would carry over from the test
        // before. Their replies do carry over: a redirect case simply overwrites "/away".
        business->received.clear();
        other->received.clear();
        if (plain)
            plain->paths.clear();
        ASSERT_NO_FATAL_FAILURE(signInToAcme(fakes, businessKey));
    }

    void TearDown() override {
        // Order matters: the window takes its screen with it, then the loop runs for 100 ms so
        // that work already queued still finds the fakes installed, and only then is the platform
        // emptied.
        window.reset();
        waitFor([] { return false; }, std::chrono::milliseconds{100});
        Platform::install({});
    }

    // The first two destinations are one server under two names: other.halvio.localhost shares its
    // site with acme.halvio.localhost, while plain localhost does not. Ports play no part in what
    // counts as a site.
    static std::string elsewhere(Where where, std::string_view path) {
        switch (where) {
        case Where::SameSite:
            return "https://other.halvio.localhost:" + std::to_string(other->port()) + std::string(path);
        case Where::OtherSite:
            return "https://localhost:" + std::to_string(other->port()) + std::string(path);
        case Where::PlainHttpSite:
            return plain->url(path);
        case Where::Unreachable:
            return "https://gone.halvio.localhost:" + std::to_string(deadPort) + std::string(path);
        }
        return {};
    }
    // The paths the other host was asked for.
    static std::vector<std::string> heardBy(Where where) {
        // The two HTTPS destinations share one log, so a test that uses both cannot tell them
        // apart by path. The unreachable host has no server and gives an empty list.
        switch (where) {
        case Where::SameSite:
        case Where::OtherSite:
            return other->paths();
        case Where::PlainHttpSite:
            return plain->paths;
        case Where::Unreachable:
            break;
        }
        return {};
    }

    static std::string businessAddress(std::string_view name, std::string_view path) {
        return "https://" + std::string(name) + ".halvio.localhost:" + std::to_string(business->port()) +
               std::string(path);
    }

    // Opens the page of business `name` in a new window, in place of any before, and waits until
    // the bridge calls it ready.
    void openBusinessPage(std::string_view name = "acme") {
        // The assignment destroys any earlier window together with the screen it owns, so `screen`
        // points to nothing valid until it is set below.
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 700);
        const auto address = businessAddress(name, "/?key=") + businessKey;
        screen = Gtk::make_managed<web::gtk::WebAppScreen>(
            *Url::parse(address), Platform::current(), web::gtk::Coordinator::Options{tlsFile("ca.pem"), {}});
        window->set_child(*screen);
        window->present();
        // The first load also has to start the engine's processes, hence a limit well above the
        // default one's use elsewhere.
        ASSERT_TRUE(waitFor([] { return web::WebCommands::shared().pageReady; }, std::chrono::seconds{30}));
        ASSERT_TRUE(waitFor([&] { return title() == "Acme"; }));
    }
    WebKitWebView* view() { return screen->webView().view(); }
    // The engine gives null while a page has no title; an empty string keeps the comparisons in
    // the waits simple.
    std::string title() {
        const char* text = webkit_web_view_get_title(view());
        return text != nullptr ? text : "";
    }
    // A failed evaluation comes back as "<failed>", so it shows up in the comparison that follows.
    // Scripts run for their effect end in 'ok' to have a plain string as their result.
    std::string run(const std::string& script) { return evaluate(view(), script).value_or("<failed>"); }

    // The business page as it was: shown, ready, no card over it.
    void expectBusinessPageStays() {
        ASSERT_TRUE(waitFor([] { return web::WebCommands::shared().pageReady; }));
        // The condition is never true, so this is a fixed pause with the loop running: a late
        // load, an offline card or a second handoff gets time to appear. Without it the checks
        // below could pass too early.
        waitFor([] { return false; }, std::chrono::milliseconds{300});
        EXPECT_EQ(title(), "Acme");
        EXPECT_EQ(run("location.pathname"), "/");
        EXPECT_FALSE(screen->state().offline());
        EXPECT_FALSE(screen->offlineCard().get_visible());
        EXPECT_TRUE(web::WebCommands::shared().pageReady);
    }

    // Filled in SetUpTestSuite, which runs before any fixture is constructed, so the `fakes`
    // member below is given a live queue.
    static inline std::shared_ptr<GlibMainQueue> queue;
    static inline std::unique_ptr<TestServer> business;
    static inline std::unique_ptr<TestServer> other;
    static inline std::unique_ptr<PlainServer> plain;
    static inline guint16 deadPort = 0;

    RealLoopFakes fakes{queue};
    std::unique_ptr<Gtk::Window> window;
    // Owned by the window; valid only between openBusinessPage and the window's end.
    web::gtk::WebAppScreen* screen = nullptr;
};

class LeavingCases : public OtherSitesTest, public ::testing::WithParamInterface<LeavingCase> {};

TEST_P(LeavingCases, TheAddressGoesToTheBrowserAndNothingIsSentThere) {
    const auto [name, way, where] = GetParam();
    SCOPED_TRACE(name);
    if (where == Where::PlainHttpSite && !plain)
        GTEST_SKIP() << "this machine has no address outside loopback";
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    std::string handedOff;
    switch (way) {
    case Way::FormPost:
        handedOff = elsewhere(where, "/pay");
        run("submitTo('post', '" + handedOff + "'); 'ok'");
        break;
    case Way::FormGet:
        // Submitting a GET form puts its fields in the query, so the action "/search" with
        // amount=42 must reach the browser as "/search?amount=42". A POST's fields travel in the
        // body, so its address is handed over unchanged.
        handedOff = elsewhere(where, "/search?amount=42");
        run("submitTo('get', '" + elsewhere(where, "/search") + "'); 'ok'");
        break;
    case Way::Script:
        handedOff = elsewhere(where, "/landing");
        // The short delay lets the script's own answer come back before the page starts to leave.
        run("setTimeout(() => { location.href = '" + handedOff + "'; }, 10); 'ok'");
        break;
    case Way::Redirect:
        handedOff = elsewhere(where, "/landing");
        // The first request goes to the business itself and is allowed; only the answer's Location
        // names the other host, so the destination shows up in the middle of a load.
        business->replies["/away"] = {302, "", "", {{"Location", handedOff}}};
        run("location.href = '/away'; 'ok'");
        break;
    }
    ASSERT_TRUE(waitFor([&] { return !fakes.workspace->opened.empty(); }));
    EXPECT_THAT(fakes.workspace->opened, ElementsAre(handedOff));
    ASSERT_NO_FATAL_FAILURE(expectBusinessPageStays());
    EXPECT_THAT(heardBy(where), IsEmpty()) << "the other host hears nothing from the program";
    // The log holds the page's own load and, for a redirect, "/away". A POST among them would mean
    // the form had been sent to the business instead.
    for (const auto& request : business->received)
        EXPECT_EQ(request.method, "GET") << "the form's fields went nowhere";
    // Looks again after the pause in expectBusinessPageStays, when a second handoff of the same
    // load would have shown.
    EXPECT_THAT(fakes.workspace->opened, ElementsAre(handedOff)) << "handed off once";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingCases,
    ::testing::Values(LeavingCase{"FormPostToAnotherHostOfTheSite", Way::FormPost, Where::SameSite},
                      LeavingCase{"FormPostToAnotherSite", Way::FormPost, Where::OtherSite},
                      LeavingCase{"FormPostToAHostThatCannotBeReached", Way::FormPost, Where::Unreachable},
                      LeavingCase{"FormPostToAPlainHttpSite", Way::FormPost, Where::PlainHttpSite},
                      LeavingCase{"FormGetToAnotherSite", Way::FormGet, Where::OtherSite},
                      LeavingCase{"ScriptToAnotherHostOfTheSite", Way::Script, Where::SameSite},
                      LeavingCase{"ScriptToAnotherSite", Way::Script, Where::OtherSite},
                      LeavingCase{"ScriptToAPlainHttpSite", Way::Script, Where::PlainHttpSite},
                      LeavingCase{"ScriptToAHostThatCannotBeReached", Way::Script, Where::Unreachable},
                      LeavingCase{"RedirectToAnotherHostOfTheSite", Way::Redirect, Where::SameSite},
                      LeavingCase{"RedirectToAnotherSite", Way::Redirect, Where::OtherSite},
                      LeavingCase{"RedirectToAPlainHttpSite", Way::Redirect, Where::PlainHttpSite},
                      LeavingCase{"RedirectToAHostThatCannotBeReached", Way::Redirect, Where::Unreachable}),
    caseName);

// The engine reports a start for a load it is about to divert, before anyone can tell where that
// load goes; a menu command given in that moment waits and reaches the business page still shown.
TEST_F(OtherSitesTest, ACommandGivenWhileAnotherSiteIsHandedOffReachesTheBusinessPage) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    // `readyThen` is empty until the first start, false as a placeholder from then on, and finally
    // holds what the posted turn saw.
    struct Moment {
        std::shared_ptr<GlibMainQueue> queue;
        std::optional<bool> readyThen;
    } moment{queue, std::nullopt};
    // Given on the turn after the start, as a key press in between would be.
    const auto handler = g_signal_connect(
        view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
            auto* at = static_cast<Moment*>(data);
            // Only the first start counts. The placeholder is set before posting, so another start
            // arriving before the posted turn does not give the command twice.
            if (event != WEBKIT_LOAD_STARTED || at->readyThen)
                return;
            at->readyThen = false;
            // Posting lets the other handlers of this signal finish first, so `pageReady` is read
            // after the program has reacted to the start.
            at->queue->post([at] {
                at->readyThen = web::WebCommands::shared().pageReady;
                web::WebCommands::shared().action("talk");
            });
        }),
        &moment);
    run("setTimeout(() => { location.href = '" + elsewhere(Where::OtherSite, "/landing") + "'; }, 10); 'ok'");
    ASSERT_TRUE(waitFor([&] { return !fakes.workspace->opened.empty(); }));
    ASSERT_NO_FATAL_FAILURE(expectBusinessPageStays());
    g_signal_handler_disconnect(view(), handler);
    // The placeholder is false as well, so this alone does not show that the posted turn ran;
    // "talk" arriving in the page does.
    EXPECT_EQ(moment.readyThen, std::optional<bool>(false)) << "given while the load was under way";
    EXPECT_EQ(run("window.actions.join(',')"), "talk");
    EXPECT_FALSE(web::WebCommands::shared().queued);
}

TEST_F(OtherSitesTest, FramesOfOtherSitesLoadAndMoveOnInPlace) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    for (const auto where : {Where::SameSite, Where::OtherSite})
        run("frame('" + elsewhere(where, "/framed") + "'); 'ok'");
    ASSERT_TRUE(waitFor([&] { return run("window.framed.join(',')") == "arrived,arrived"; }));
    // Two frames with two requests each make four. They load side by side, so their order is not
    // fixed.
    EXPECT_THAT(other->paths(),
                ::testing::UnorderedElementsAre("/framed", "/framed", "/framed-next", "/framed-next"));
    EXPECT_THAT(fakes.workspace->opened, IsEmpty());
    ASSERT_NO_FATAL_FAILURE(expectBusinessPageStays());
}

TEST_F(OtherSitesTest, AfterASwitchTheNewBusinessLoadsInPlaceAndTheOldOneLeaves) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage("acme"));
    // The new screen is opened on beta, which makes acme another host from here on, although the
    // same server answers for both.
    ASSERT_NO_FATAL_FAILURE(openBusinessPage("beta"));
    EXPECT_THAT(fakes.workspace->opened, IsEmpty());

    run("location.href = '/second'; 'ok'");
    // Both conditions are needed: `pageReady` can still be true from the page before, until the
    // new load has begun.
    ASSERT_TRUE(waitFor([&] { return title() == "Second" && web::WebCommands::shared().pageReady; }));
    run("history.back(); 'ok'");
    ASSERT_TRUE(waitFor([&] { return title() == "Acme" && web::WebCommands::shared().pageReady; }));

    // Forgets the loads so far, so that the empty log at the end means no request at all was made
    // for the old business's address.
    business->received.clear();
    const auto before = businessAddress("acme", "/landing");
    run("setTimeout(() => { location.href = '" + before + "'; }, 10); 'ok'");
    ASSERT_TRUE(waitFor([&] { return !fakes.workspace->opened.empty(); }));
    EXPECT_THAT(fakes.workspace->opened, ElementsAre(before));
    ASSERT_NO_FATAL_FAILURE(expectBusinessPageStays());
    EXPECT_THAT(business->paths(), IsEmpty());
}

TEST_F(OtherSitesTest, APageCannotNameAnAddressForTheBrowserInTheProgramsOwnScheme) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    const std::string forged =
        "halvio-handoff:0123456789abcdef0123456789abcdef/https%3A%2F%2Fevil.example%2F";
    // The same address is tried as an image, as a frame and as a main-frame load, since each
    // reaches the engine by a different route. None may end in `opened`.
    run("const image = new Image(); image.src = '" + forged + "'; document.body.append(image); 'ok'");
    run("frame('" + forged + "'); 'ok'");
    run("setTimeout(() => { location.href = '" + forged + "'; }, 10); 'ok'");
    // The page's own later request marks the end of what it asked for.
    run("frame('" + elsewhere(Where::SameSite, "/framed") + "'); 'ok'");
    // Exactly one arrival is expected, as the frame with the made-up address has no page that
    // could send a message.
    ASSERT_TRUE(waitFor([&] { return run("window.framed.join(',')") == "arrived"; }));
    EXPECT_THAT(fakes.workspace->opened, IsEmpty());
    ASSERT_NO_FATAL_FAILURE(expectBusinessPageStays());
}

} // namespace
