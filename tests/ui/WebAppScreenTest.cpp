// The web app screen on the real engine, in a real window, against a loopback HTTPS server that
// only the test CA vouches for.

#include "web/gtk/WebAppScreen.h"

#include "notifications/MorningSummary.h"
#include "platform/linux/GlibMainQueue.h"
#include "session/Session.h"
#include "support/Files.h"
#include "support/RealLoopFakes.h"
#include "support/TestHttpsServer.h"
#include "support/WebScreenSuite.h"
#include "support/WebTesting.h"
#include "web/ResponsePolicy.h"
#include "web/WebCommands.h"
#include "web/gtk/PrestartedView.h"
#include "web/gtk/ScriptDialogWindow.h"
#include "web/gtk/ViewerWindow.h"
#include "web/gtk/WebScreens.h"

#include <algorithm>
#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtkunixprint.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/init.h>
#include <string_view>
#include <tuple>

using namespace halvio;
using namespace halvio::testing;
using ::testing::ElementsAre;

namespace {

// The fixture signs in with this key and puts it into the query of the addresses it opens, so the
// session and the page agree on the business.
constexpr const char* businessKey = "abcdefghijklmnopqrstuvwx";
// 300 bytes: longer than a file name may be.
const std::string longName = std::string(296, 'q') + ".pdf";

// Builds the page most tests start from. The tests find its elements by id, so renaming one here
// makes click() miss it. Its script is the test's recorder: halvioAppAction notes the actions the
// program sends in window.calls, post() sends a message the other way, and showQuote() opens a
// blob document and keeps its window in window.quote so a test can close it from the page. The
// inner script end tag is written with a backslash, because the HTML parser would otherwise end
// the outer script there.
std::string businessPage(guint16 port) {
    // The foreign host carries this server's own port, so a link to it differs from the business
    // by host name alone. The raw string below is closed and reopened to splice the address in.
    const std::string other = "https://other.halvio.localhost:" + std::to_string(port);
    return R"(<!doctype html><html><head><meta charset="utf-8"><title>Acme</title></head><body>
<h1>Today</h1>
<a id="inplace" href="/second">Second page</a>
<a id="other" href=")" +
           other + R"(/elsewhere">Other host</a>
<a id="sibling" href="https://beta.halvio.localhost/x">Another business</a>
<a id="mail" href="MAILTO:someone@example.com">Mail</a>
<a id="gmaps" href="comgooglemaps://?saddr=A&amp;daddr=B">Maps</a>
<a id="waze" href="waze://?ll=52.1,4.3&amp;navigate=yes">Waze</a>
<a id="script" href="file:///etc/passwd">File</a>
<a id="blank" target="_blank" href="/second">Same host, new window</a>
<a id="blankOther" target="_blank" href=")" +
           other + R"(/new">Other host, new window</a>
<a id="report" href="/report.pdf">Report</a>
<a id="attachment" href="/quote.pdf">Quote as attachment</a>
<input id="files" type="file" multiple><input id="file" type="file">
<script>
window.calls = [];
window.halvioAppAction = function (name) { window.calls.push(name); };
function post(body) { window.webkit.messageHandlers.halvioApp.postMessage(body); }
function showQuote() {
  const blob = new Blob(['<title>Q</title><h1>Quote 42</h1><script>window.calls = 1;<\/script>'], {type: 'text/html'});
  window.quote = window.open(URL.createObjectURL(blob));
}
</script></body></html>)";
}

// One engine, one server and one set of ports for the whole file; every test gets fresh fakes,
// a signed-in session and a new window with a new screen.
class WebAppScreenTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture object exists, which is what lets each test build its
    // fakes from the queue. The replies are keyed by path, and each holds status, content type,
    // body and extra headers.
    static void SetUpTestSuite() {
        server = startWebScreenSuite("halvio-ui-test");
        queue = std::make_shared<GlibMainQueue>();
        auto& pages = server->replies;
        // The page holds the port in its links, so it can be built only once the server has been
        // started and has one.
        pages["/"] = {200, "text/html", businessPage(server->port()), {}};
        pages["/second"] = {200, "text/html", "<title>Second</title><p>second page</p>", {}};
        // A download without a Content-Disposition header: the type is plain bytes, and the saved
        // name comes from the path. The next reply is the other kind, a PDF whose header asks for
        // saving and gives a name that differs from its path.
        pages["/report.pdf"] = {200, "application/octet-stream", "%PDF-1.4 report", {}};
        pages["/quote.pdf"] = {200,
                               "application/pdf",
                               "%PDF-1.4 quote",
                               {{"Content-Disposition", "attachment; filename=\"Quote 42.pdf\""}}};
        pages["/long-name"] = {200,
                               "application/octet-stream",
                               "%PDF-1.4 long",
                               {{"Content-Disposition", "attachment; filename=\"" + longName + "\""}}};
        pages["/expired"] = {401, "text/html", "<title>Expired</title>", {}};
        // The outer page answers 200 and only its frame gets the 401, which separates a refused
        // part from a refused page.
        pages["/framed"] = {200, "text/html", "<title>Framed</title><iframe src=\"/denied\"></iframe>", {}};
        pages["/denied"] = {401, "text/html", "<p>denied</p>", {}};
    }
    // Both are static and would otherwise live until the program ends, after the last test has
    // long finished.
    static void TearDownTestSuite() {
        server.reset();
        queue.reset();
    }

    void SetUp() override {
        // The server is shared by the tests, so requests of the previous one must go first: some
        // tests look at the first request received or count how often a path was asked for.
        server->received.clear();
        ASSERT_NO_FATAL_FAILURE(signInToAcme(fakes, businessKey));
        // The test's name is part of the folder's name, so files saved by one test do not change
        // the numbering that another expects.
        downloads = std::filesystem::path(g_get_tmp_dir()) /
                    ("downloads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(downloads);
    }

    void TearDown() override {
        // The window goes first and takes the managed screen with it, while the fakes and the
        // download folder the screen uses still exist. From here on the screen pointer dangles.
        window.reset();
        for (auto* shown : shownWindows())
            shown->close();
        // A condition that stays false makes waitFor run the loop for its whole time. Here that
        // lets the closed windows finish; in the tests it gives an unwanted event time to show up
        // before its absence is checked.
        waitFor([] { return false; }, std::chrono::milliseconds{100});
        // The platform is emptied before the fixture's members, the fakes among them, are
        // destroyed, and after the windows that used it are gone.
        Platform::install({});
        std::filesystem::remove_all(downloads);
    }

    // The key is appended as the whole query, so the path must not bring a question mark of its
    // own.
    std::string business(std::string_view path) const {
        return "https://acme.halvio.localhost:" + std::to_string(server->port()) + std::string(path) +
               "?key=" + businessKey;
    }

    // Puts a new screen for the address into a new window and returns at once, without waiting for
    // the load. A test can therefore act while the page is still loading, but must wait before it
    // looks at the page. The address must parse, as the result is dereferenced unchecked.
    void open(const std::string& address) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 700);
        // The engine is given the test CA to accept the loopback server. The folder is handed over
        // as a function that reads the fixture's member, so the fixture has to outlive the screen.
        web::gtk::Coordinator::Options options{tlsFile("ca.pem"), [this] { return downloads; }};
        screen =
            Gtk::make_managed<web::gtk::WebAppScreen>(*Url::parse(address), Platform::current(), options);
        window->set_child(*screen);
        window->present();
    }
    // Usable only after open(), since the screen pointer is null until then.
    WebKitWebView* view() { return screen->webView().view(); }
    std::string title() {
        // The engine gives null while it has no title. An empty string instead lets the tests poll
        // with a plain comparison.
        const char* text = webkit_web_view_get_title(view());
        return text != nullptr ? text : "";
    }
    // Opens the business page and waits until the bridge calls it ready.
    void openBusinessPage() {
        // A failed ASSERT in a helper leaves only the helper. Callers wrap this one in
        // ASSERT_NO_FATAL_FAILURE so that the test stops too, rather than going on with a page
        // that never loaded.
        open(business("/"));
        ASSERT_TRUE(waitFor([] { return web::WebCommands::shared().pageReady; }, std::chrono::seconds{30}));
        // The engine tells the title a moment after the load.
        ASSERT_TRUE(waitFor([&] { return title() == "Acme"; }));
    }
    // A script that gives no value yields a text no test expects, so a poll that hits a page in
    // the middle of a reload simply compares unequal and tries again.
    std::string run(const std::string& script) { return evaluate(view(), script).value_or("<failed>"); }
    // The result is dropped, so a wrong id does not fail here; it shows later, as a wait that runs
    // out. The trailing 'ok' gives the script a plain string as its value.
    void click(const std::string& id) { run("document.getElementById('" + id + "').click(); 'ok'"); }

    // Made in SetUpTestSuite and shared by the fakes of all tests in this suite.
    static inline std::shared_ptr<GlibMainQueue> queue;
    static inline std::unique_ptr<TestServer> server;

    RealLoopFakes fakes{queue};
    std::filesystem::path downloads;
    std::unique_ptr<Gtk::Window> window;
    // Not owned: the window holds the managed widget, so this is valid from open() until the
    // window is reset.
    web::gtk::WebAppScreen* screen = nullptr;
};

TEST_F(WebAppScreenTest, ThePageSeesTheProgramsUserAgentOnce) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    ASSERT_FALSE(server->received.empty());
    // The headers of this test's first request, the page itself. Collecting the values in a list
    // makes a header that was sent twice visible as a size of 2.
    const auto agents = valuesOf(server->received.front().headers, "User-Agent");
    ASSERT_EQ(agents.size(), 1u);
    EXPECT_THAT(agents[0],
                ::testing::EndsWith("(KHTML, like Gecko) HalvioMac/1.0 Version/17.0 Safari/605.1.15"));
    // The expected ending alone would not notice a second version token earlier in the text, so
    // its absence is checked separately.
    EXPECT_EQ(agents[0].find("Version/60"), std::string::npos);
    // Scripts and the server must be told the same thing, so the value in the page is compared
    // with the header actually received.
    EXPECT_EQ(run("navigator.userAgent"), agents[0]);
}

TEST_F(WebAppScreenTest, BusinessLinksLoadInPlaceAndEverythingElseLeaves) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    // Seven links are clicked but six addresses are expected: the file link is dropped and reaches
    // no other program.
    click("other");
    click("sibling");
    click("mail");
    click("gmaps");
    click("waze");
    click("script");
    click("blankOther");
    ASSERT_TRUE(waitFor([&] { return fakes.workspace->opened.size() >= 6; }));
    // The wait above ends with the sixth address. This pause leaves room for a seventh, which the
    // exact list below would then reveal.
    waitFor([] { return false; }, std::chrono::milliseconds{300});
    // The addresses arrive in click order and partly rewritten: the scheme MAILTO comes out in
    // lower case, and the Google Maps app link becomes a web address that keeps daddr=B as
    // destination=B and drops the start point.
    EXPECT_THAT(fakes.workspace->opened,
                ElementsAre("https://other.halvio.localhost:" + std::to_string(server->port()) + "/elsewhere",
                            "https://beta.halvio.localhost/x", "mailto:someone@example.com",
                            "https://www.google.com/maps/dir/?api=1&destination=B",
                            "https://www.google.com/maps/dir/?api=1&destination=",
                            "https://other.halvio.localhost:" + std::to_string(server->port()) + "/new"));
    EXPECT_EQ(title(), "Acme") << "the page stays where it was";

    // The link asks for a new window, but its host is the business's own. It loads in the current
    // view, with no extra window and nothing added to the six addresses handed out.
    click("blank");
    ASSERT_TRUE(waitFor([&] { return title() == "Second"; })) << "a business page replaces the current one";
    EXPECT_THAT(shownWindows(window.get()), ::testing::IsEmpty());
    EXPECT_EQ(fakes.workspace->opened.size(), 6u);
}

TEST_F(WebAppScreenTest, AScriptNavigationToAnotherHostIsHandedOffBeforeItsRequest) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    const auto other = "https://other.halvio.localhost:" + std::to_string(server->port()) + "/second";
    // The timer lets this script return its value first; the navigation starts 10 ms later,
    // outside the call that run() is waiting for.
    run("setTimeout(() => { location.href = '" + other + "'; }, 10); 'ok'");
    ASSERT_TRUE(waitFor([&] { return !fakes.workspace->opened.empty(); }));
    EXPECT_THAT(fakes.workspace->opened, ElementsAre(other));
    // The other host name carries this server's port, so a request sent before the hand-off would
    // be listed among its paths.
    EXPECT_THAT(server->paths(), ::testing::Not(::testing::Contains("/second")));
    waitFor([] { return false; }, std::chrono::milliseconds{300});
    EXPECT_EQ(title(), "Acme");
    EXPECT_FALSE(screen->state().offline());
    EXPECT_TRUE(web::WebCommands::shared().pageReady) << "the page never left";
}

TEST_F(WebAppScreenTest, APrestartedViewIsTakenAndHoldsNothingButThePage) {
    web::gtk::PrestartedView::start();
    // The engine is given time to start its process first, as while the program builds its window.
    waitFor([] { return false; }, std::chrono::milliseconds{300});
    open(business("/"));
    // The prestarted view can be taken once. Null here means that building the screen already used
    // it, rather than making a view of its own.
    EXPECT_EQ(web::gtk::PrestartedView::take(), nullptr) << "the screen took it";
    int shown = 0;
    // Registered after open() has returned but before the loop has run again. The callback has to
    // come exactly once, and the reload at the end must not repeat it.
    screen->whenFirstShown([&] { ++shown; });
    ASSERT_TRUE(waitFor([] { return web::WebCommands::shared().pageReady; }, std::chrono::seconds{30}));
    ASSERT_TRUE(waitFor([&] { return title() == "Acme"; }));
    EXPECT_EQ(shown, 1);
    // No empty page before the business page to go back to, or to reload instead of it.
    auto* history = webkit_web_view_get_back_forward_list(view());
    EXPECT_EQ(webkit_back_forward_list_get_back_item(history), nullptr);
    // The page's own count agrees with the engine's list: one entry, the business page.
    EXPECT_EQ(run("String(history.length)"), "1");
    screen->webView().reload();
    ASSERT_TRUE(waitFor([&] {
        const auto paths = server->paths();
        // The first load asked for the path once, so a count of 2 proves that the reload went back
        // to the business page.
        return std::count(paths.begin(), paths.end(), "/") == 2;
    }));
    EXPECT_EQ(shown, 1);
}

TEST_F(WebAppScreenTest, ABlobPopUpOpensAQuoteWindowAndClosedViewersArePrunedByTheNext) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    run("showQuote(); 'ok'");
    // Passing the main window leaves it out of the result, so a size of 1 means the quote window
    // alone.
    ASSERT_TRUE(waitFor([&] { return shownWindows(window.get()).size() == 1; }));
    // The cast is the check that the pop-up became a viewer and not some other window; it gives
    // null for any other type.
    auto* first = dynamic_cast<web::gtk::ViewerWindow*>(shownWindows(window.get()).front());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->get_title()), "Quote");
    int width = 0, height = 0;
    first->get_default_size(width, height);
    EXPECT_EQ(width, 900);
    EXPECT_EQ(height, 1000);
    // The view's title, which names the saved document, is told a moment after the page has it.
    ASSERT_TRUE(waitFor([&] {
        const char* shown = webkit_web_view_get_title(first->view());
        return shown != nullptr && std::string_view(shown) == "Q";
    }));
    // Its header bar saves its document under its name, through a chooser over it.
    Gtk::Button* save = nullptr;
    // Each pass keeps the button found so far unless this one matches, so the result stays null
    // when no button has the tooltip.
    for (auto* button : findAll<Gtk::Button>(*first->get_titlebar()))
        save = button->get_tooltip_text() == "Save" ? button : save;
    ASSERT_NE(save, nullptr);
    bool printOffered = false;
    for (auto* button : findAll<Gtk::Button>(*first->get_titlebar()))
        printOffered = printOffered || button->get_tooltip_text() == "Print";
    EXPECT_TRUE(printOffered);
    clickNow(save);
    // Takes one look without waiting, so the same function serves to wait for the chooser to
    // appear and, after the answer, for it to go.
    const auto shownChooser = [] {
        GtkFileChooser* found = nullptr;
        for (auto* shown : shownWindows())
            found = GTK_IS_FILE_CHOOSER(shown->gobj()) ? GTK_FILE_CHOOSER(shown->gobj()) : found;
        return found;
    };
    ASSERT_TRUE(waitFor([&] { return shownChooser() != nullptr; }));
    auto* chooser = shownChooser();
    // The chooser must belong to the viewer whose document it saves, not to the main window.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(chooser)), first->gobj());
    // GTK returns a copy that the caller frees. The expected name is the document's title, Q, with
    // the extension for HTML.
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, "Q.html");
    g_free(name);
    // Answered once it shows the folder, as a person would: GTK 4.8 reports a folder whose listing
    // was cut short by the answer as one it could not show.
    ASSERT_TRUE(waitFor([&] {
        // GTK 4 hands out a new reference here, so each poll has to release it again.
        GFile* folder = gtk_file_chooser_get_current_folder(chooser);
        if (folder != nullptr)
            g_object_unref(folder);
        return folder != nullptr;
    }));
    gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(waitFor([&] { return shownChooser() == nullptr; }));

    // The page closes its own window.
    run("window.quote.close(); 'ok'");
    ASSERT_TRUE(waitFor([&] { return shownWindows(window.get()).empty(); }));
    // A window that was merely hidden would still count among the toplevels, so zero means the
    // viewer was really taken down.
    EXPECT_EQ(hiddenToplevels(), 0);
    EXPECT_EQ(screen->coordinator().viewers().size(), 1u) << "kept until the next viewer opens";
    // Opening the second quote removes the closed viewer from the list. The size is 1 before and
    // after, so the pointer comparison below is what tells the new entry from the old.
    run("showQuote(); 'ok'");
    ASSERT_TRUE(waitFor([&] { return shownWindows(window.get()).size() == 1; }));
    EXPECT_EQ(screen->coordinator().viewers().size(), 1u);
    EXPECT_NE(screen->coordinator().viewers().front().get(), first);
}

TEST_F(WebAppScreenTest, A401ForTheMainFrameSignsOutWithTheExpiryText) {
    open(business("/expired"));
    // The session loses its address when it ends, which makes this the sign that the 401 was acted
    // on.
    ASSERT_TRUE(waitFor([] { return !Session::shared().appURL(); }));
    EXPECT_EQ(Session::shared().message(), std::string(web::signInExpiredText));
    EXPECT_EQ(fakes.secrets->items().size(), 0u);
    // The server did answer, so a refusal must not be presented as a missing connection.
    EXPECT_FALSE(screen->state().offline());
}

TEST_F(WebAppScreenTest, A401InsideAFrameIsShownAsPartOfThePage) {
    open(business("/framed"));
    ASSERT_TRUE(waitFor([&] { return title() == "Framed" && web::WebCommands::shared().pageReady; }));
    // The frame may load after the page counts as ready. Without waiting for its request, the
    // checks below could pass before the 401 was ever sent.
    ASSERT_TRUE(waitFor([&] {
        const auto paths = server->paths();
        return std::find(paths.begin(), paths.end(), "/denied") != paths.end();
    }));
    waitFor([] { return false; }, std::chrono::milliseconds{300});
    EXPECT_TRUE(Session::shared().appURL().has_value());
    EXPECT_FALSE(Session::shared().message().has_value());
}

TEST_F(WebAppScreenTest, TheOfflineCardComesWithARefusedConnectionAndGoesWithAGoodLoad) {
    // A port where nothing listens yet.
    guint16 port = 0;
    {
        // The server takes a free port and gives it up at the end of the block, which leaves a
        // port number that refuses connections.
        TestServer probe(tlsFile("server.pem"), tlsFile("server-key.pem"));
        port = probe.port();
    }
    const std::string address =
        "https://acme.halvio.localhost:" + std::to_string(port) + "/?key=" + std::string(businessKey);
    open(address);
    bool settled = false;
    // Waiting for a first page must also end when there is none to show, or whoever waits for it
    // would wait for as long as the business is down.
    screen->whenFirstShown([&] { settled = true; });
    ASSERT_TRUE(waitFor([&] { return screen->state().offline(); }));
    EXPECT_TRUE(settled) << "a page that cannot load holds nothing back";
    EXPECT_TRUE(screen->offlineCard().get_visible());
    // It takes the focus, so "Try again" is one key away, and says what it is to a screen reader.
    EXPECT_TRUE(screen->offlineCard().tryAgainButton().has_focus());
    std::vector<GtkAccessibleRole> roles;
    // Walks the card's direct children and collects their roles. One of them must be an alert, the
    // role by which assistive technology announces a message.
    for (auto* part = screen->offlineCard().get_first_child(); part != nullptr;
         part = part->get_next_sibling())
        roles.push_back(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(part->gobj())));
    EXPECT_THAT(roles, ::testing::Contains(GTK_ACCESSIBLE_ROLE_ALERT));

    // "Try again" while still down: the card goes at once and comes back with the failure.
    std::vector<bool> shown;
    // Records whether the card is visible at each change of state. The sequence shows what
    // checking the final state could not: that the card really went away in between.
    screen->state().onChange().connect([&] { shown.push_back(screen->offlineCard().get_visible()); });
    screen->offlineCard().tryAgainButton().activate();
    ASSERT_TRUE(waitFor([&] { return shown.size() >= 3; }));
    EXPECT_THAT(shown, ElementsAre(false, false, true)) << "hidden, reloaded, failed again";
    EXPECT_TRUE(screen->state().offline());

    // Now a server listens on the very port the screen has been trying, so the same address begins
    // to work.
    TestServer service(tlsFile("server.pem"), tlsFile("server-key.pem"), port);
    service.replies["/"] = {200, "text/html", "<title>Back</title>", {}};
    screen->offlineCard().tryAgainButton().activate();
    ASSERT_TRUE(waitFor([&] { return title() == "Back" && web::WebCommands::shared().pageReady; }));
    EXPECT_FALSE(screen->state().offline());
    EXPECT_FALSE(screen->offlineCard().get_visible());
    // The button that had the focus is hidden along with the card, so the focus has to be moved to
    // the page.
    EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(view()))) << "the page has the keys back";
}

TEST_F(WebAppScreenTest, AReloadWithNoPageShownLoadsTheBusinessAddressAgain) {
    guint16 port = 0;
    {
        TestServer probe(tlsFile("server.pem"), tlsFile("server-key.pem"));
        port = probe.port();
    }
    open("https://acme.halvio.localhost:" + std::to_string(port) + "/?key=" + std::string(businessKey));
    ASSERT_TRUE(waitFor([&] { return screen->state().offline(); }));

    // A crashed web process brings back the business address, not an empty page.
    for (pid_t pid : webProcesses())
        kill(pid, SIGKILL);
    // Time for the screen to react to the lost process and try again. The port still refuses, so
    // the outcome must again be the offline card.
    waitFor([] { return false; }, std::chrono::milliseconds{1500});
    EXPECT_TRUE(screen->state().offline());
    EXPECT_TRUE(screen->offlineCard().get_visible());

    // The menu's reload, once the business answers again.
    TestServer service(tlsFile("server.pem"), tlsFile("server-key.pem"), port);
    service.replies["/"] = {200, "text/html", "<title>Back</title>", {}};
    // Goes through the shared commands, as the menu does, rather than through the card's button.
    // The shared object holds the view weakly, so it has to be locked first.
    web::WebCommands::shared().webView.lock()->reload();
    ASSERT_TRUE(waitFor([&] { return title() == "Back"; }));
    // The title and the offline state need not change in the same turn of the loop, so each gets
    // its own wait.
    ASSERT_TRUE(waitFor([&] { return !screen->state().offline(); }));
}

TEST_F(WebAppScreenTest, AnActionAskedForDuringTheLoadReachesThePageOnceAfterIt) {
    open(business("/"));
    // The loop has not run since open(), so no page can take the action yet and it has to be kept
    // until one is ready.
    web::WebCommands::shared().action("talk");
    ASSERT_TRUE(waitFor([] { return web::WebCommands::shared().pageReady; }));
    ASSERT_TRUE(waitFor([&] { return run("window.calls.join(',')") == "talk"; }));
    // A second delivery would come after the first, so the calls are read once more after a pause:
    // "talk,talk" would fail.
    waitFor([] { return false; }, std::chrono::milliseconds{200});
    EXPECT_EQ(run("window.calls.join(',')"), "talk");
    EXPECT_FALSE(web::WebCommands::shared().queued.has_value());

    // With both kinds of quotes in the name, it reaches the page intact only if it is escaped
    // properly on its way into a script.
    web::WebCommands::shared().action("it's \"quoted\"");
    ASSERT_TRUE(waitFor([&] { return run("window.calls.length") == "2"; }));
    EXPECT_EQ(run("window.calls[1]"), "it's \"quoted\"");
}

TEST_F(WebAppScreenTest, PageMessagesReachTheirTargetsAndMalformedOnesDoNothing) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    // Four bodies that must be ignored: a bare string, an action in the wrong case, an action that
    // is a number, and an array.
    run("post('remindersChanged'); post({action: 'SignOut'}); post({action: 42}); post([1, 2]); 'ok'");
    waitFor([] { return false; }, std::chrono::milliseconds{300});
    EXPECT_FALSE(Session::shared().confirmingSignOut());
    EXPECT_TRUE(fakes.processActivity->reasons.empty());

    // Unknown extra fields do not spoil a message whose action is valid.
    run("post({action: 'signOut'}); post({action: 'morningSettings', extra: true}); 'ok'");
    ASSERT_TRUE(waitFor(
        [] { return Session::shared().confirmingSignOut() && MorningSummary::shared().showSettings(); }));
    EXPECT_TRUE(Session::shared().appURL().has_value()) << "only asked, not signed out";

    // Asking twice must not stack up: two messages give one activity, so a single "off" is enough
    // to end it.
    run("post({action: 'keepAwake', on: true}); post({action: 'keepAwake', on: true}); 'ok'");
    ASSERT_TRUE(waitFor([&] { return fakes.processActivity->reasons.size() == 1; }));
    EXPECT_EQ(fakes.processActivity->reasons[0], "Talking with Zephy");
    // Anything but a real true counts as off. The text 'yes' ends the activity, although
    // JavaScript itself would treat it as true.
    run("post({action: 'keepAwake', on: 'yes'}); 'ok'");
    ASSERT_TRUE(waitFor([&] { return fakes.processActivity->held.empty(); }));

    // Signing in or loading the page may already have sent requests, so only growth beyond this
    // count belongs to the message.
    const auto before = fakes.http->sent().size();
    run("post({action: 'remindersChanged'}); 'ok'");
    ASSERT_TRUE(waitFor([&] { return fakes.http->sent().size() > before; }, std::chrono::seconds{5}));
    EXPECT_THAT(std::string(fakes.http->sent().back().request.url), ::testing::HasSubstr("/api/reminders"));
}

TEST_F(WebAppScreenTest, ADownloadNeverOverwritesAndOpensWhenDone) {
    // With "report.pdf" and "report 2.pdf" taken, the first free name is "report 3.pdf". The old
    // contents differ from the new, so an overwritten file would show.
    writeFile(downloads / "report.pdf", "old");
    writeFile(downloads / "report 2.pdf", "older");
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    click("report");
    // The file is opened when its download has finished, so after this wait its contents can be
    // read in full.
    ASSERT_TRUE(waitFor([&] { return !fakes.workspace->opened.empty(); }));
    EXPECT_EQ(readFile(downloads / "report 3.pdf"), "%PDF-1.4 report");
    EXPECT_EQ(readFile(downloads / "report.pdf"), "old");
    EXPECT_EQ(readFile(downloads / "report 2.pdf"), "older");
    // What is opened is a file address, where the space of the name is written as %20.
    EXPECT_EQ(fakes.workspace->opened.back(), "file://" + (downloads / "report%203.pdf").string());
    EXPECT_EQ(screen->coordinator().downloads().size(), 0u);
    EXPECT_EQ(title(), "Acme");
    EXPECT_FALSE(screen->state().offline());
}

TEST_F(WebAppScreenTest, TheProgramsPageCommandsReachThePageOfTheWindowTheyAreGivenAndSaveOnlyADocument) {
    using Command = web::gtk::WebScreens::PageCommand;
    auto& engine = *halvio_web_screens();
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    run("showQuote(); 'ok'");
    ASSERT_TRUE(waitFor([&] { return shownWindows(window.get()).size() == 1; }));
    auto* viewer = dynamic_cast<web::gtk::ViewerWindow*>(shownWindows(window.get()).front());
    ASSERT_NE(viewer, nullptr);

    // The window decides which page gets the command. The business screen is passed along as well,
    // yet the viewer's own find bar opens.
    EXPECT_TRUE(engine.perform(Command::Find, *viewer, screen));
    EXPECT_TRUE(viewer->pageArea().findBar().isOpen());
    EXPECT_FALSE(screen->pageArea().findBar().isOpen()) << "a viewer's command is its own";
    // For the main window the screen argument names the page. Its zoom goes from 100 to 110 while
    // the viewer stays at 100.
    EXPECT_TRUE(engine.perform(Command::ZoomIn, *window, screen));
    EXPECT_EQ(screen->pageArea().zoom().level(), 110);
    EXPECT_EQ(viewer->pageArea().zoom().level(), 100);
    EXPECT_TRUE(engine.perform(Command::ZoomReset, *window, screen));
    EXPECT_EQ(screen->pageArea().zoom().level(), 100);

    Gtk::Window elsewhere;
    EXPECT_FALSE(engine.perform(Command::Find, elsewhere, nullptr)) << "a window that shows no page";
    const auto shownChooser = [] {
        for (auto* shown : shownWindows())
            if (GTK_IS_FILE_CHOOSER(shown->gobj()))
                return GTK_FILE_CHOOSER(shown->gobj());
        // A lambda without a declared return type needs the same type from each return, so the
        // null is cast to match the one above.
        return static_cast<GtkFileChooser*>(nullptr);
    };
    // The business web app is a service, not a file.
    EXPECT_FALSE(engine.perform(Command::Save, *window, screen));
    EXPECT_TRUE(engine.perform(Command::Save, *viewer, nullptr));
    ASSERT_TRUE(waitFor([&] { return shownChooser() != nullptr; }));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(shownChooser())), viewer->gobj());
    // The chooser is answered only once it has a folder, for the reason given in the quote
    // window's test.
    ASSERT_TRUE(waitFor([&] {
        GFile* folder = gtk_file_chooser_get_current_folder(shownChooser());
        if (folder != nullptr)
            g_object_unref(folder);
        return folder != nullptr;
    }));
    gtk_dialog_response(GTK_DIALOG(shownChooser()), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(waitFor([&] { return shownChooser() == nullptr; }));
    run("window.quote.close(); 'ok'");
    ASSERT_TRUE(waitFor([&] { return shownWindows(window.get()).empty(); }));
}

TEST_F(WebAppScreenTest, AMainFrameAttachmentIsSavedAndThePageStays) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    click("attachment");
    ASSERT_TRUE(waitFor([&] { return !fakes.workspace->opened.empty(); }));
    // The name comes from the header, not from the path /quote.pdf.
    EXPECT_EQ(readFile(downloads / "Quote 42.pdf"), "%PDF-1.4 quote");
    EXPECT_EQ(title(), "Acme");
    EXPECT_FALSE(screen->state().offline());
    // A click that turns into a download starts like a navigation, but it must leave the page
    // ready and must not count as a failed load.
    EXPECT_TRUE(web::WebCommands::shared().pageReady);
}

TEST_F(WebAppScreenTest, ADownloadNamedLongerThanAFileNameMayBeIsSavedUnderAShorterName) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    // Loaded in a frame, so the answer becomes a download without a navigation of the main page.
    run("const f = document.createElement('iframe'); f.src = '/long-name'; document.body.append(f); 'ok'");
    ASSERT_TRUE(waitFor([&] { return !fakes.workspace->opened.empty(); }));
    // The name is cut but its extension stays: 296 letters become 240, which with ".pdf" makes 244
    // bytes, within the 255 that common Linux file systems allow.
    const auto saved = downloads / (std::string(240, 'q') + ".pdf");
    EXPECT_EQ(readFile(saved), "%PDF-1.4 long");
    EXPECT_EQ(fakes.workspace->opened.back(), "file://" + saved.string());
    EXPECT_EQ(title(), "Acme");
}

TEST_F(WebAppScreenTest, TwoDownloadsOfOneNameAtOnceEachGetTheirOwnFile) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    // Two frames at once: each answer is a download named after the same file.
    run("for (const n of [1, 2]) { const f = document.createElement('iframe'); f.src = '/report.pdf?n=' + n;"
        " document.body.append(f); } 'ok'");
    ASSERT_TRUE(waitFor([&] { return fakes.workspace->opened.size() == 2; }));
    EXPECT_EQ(readFile(downloads / "report.pdf"), "%PDF-1.4 report");
    EXPECT_EQ(readFile(downloads / "report 2.pdf"), "%PDF-1.4 report");
    // Either download may finish first, so the order of the two addresses is left open.
    EXPECT_THAT(fakes.workspace->opened,
                ::testing::UnorderedElementsAre("file://" + (downloads / "report.pdf").string(),
                                                "file://" + (downloads / "report%202.pdf").string()));
    EXPECT_EQ(title(), "Acme");
}

TEST_F(WebAppScreenTest, PageDialogsWaitForTheirAnswers) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    // Waits for a window besides the main one, and gives null if none comes in time. The previous
    // dialog must be gone before the next call, or that one would be found again.
    const auto dialog = [&] {
        Gtk::Window* found = nullptr;
        waitFor([&] {
            for (auto* shown : shownWindows(window.get()))
                found = shown;
            return found != nullptr;
        });
        return found;
    };
    // A confirm holds its script until it is answered. Started from a timer, it lets run() return,
    // so the test is free to answer; the result is left in window.answer.
    run("setTimeout(() => { window.answer = String(confirm('Delete the job?')); }, 0); 'ok'");
    auto* confirmDialog = dialog();
    ASSERT_NE(confirmDialog, nullptr);
    EXPECT_TRUE(confirmDialog->get_modal());
    // Modal and tied to the main window, so the dialog stays with the page that asked.
    EXPECT_EQ(confirmDialog->get_transient_for(), window.get());
    clickNow(findButton(*confirmDialog, "Cancel"));
    EXPECT_EQ(hiddenToplevels(), 0);
    ASSERT_TRUE(waitFor([&] { return run("String(window.answer)") == "false"; }));

    run("setTimeout(() => { window.answer = String(prompt('Your name?', 'Sam')); }, 0); 'ok'");
    auto* promptDialog = dialog();
    ASSERT_NE(promptDialog, nullptr);
    auto entries = findAll<Gtk::Entry>(*promptDialog);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::string(entries[0]->get_text()), "Sam");
    entries[0]->set_text("Robin");
    clickNow(findButton(*promptDialog, "OK"));
    EXPECT_EQ(hiddenToplevels(), 0);
    ASSERT_TRUE(waitFor([&] { return run("String(window.answer)") == "Robin"; }));

    run("setTimeout(() => { window.answer = String(prompt('Your name?')); }, 0); 'ok'");
    promptDialog = dialog();
    ASSERT_NE(promptDialog, nullptr);
    findAll<Gtk::Entry>(*promptDialog)[0]->set_text("typed anyway");
    // Closing the window counts as cancelling: the page gets null even though text had been typed.
    promptDialog->close();
    EXPECT_EQ(hiddenToplevels(), 0);
    ASSERT_TRUE(waitFor([&] { return run("String(window.answer)") == "null"; }));

    // From the keyboard: Return chooses the default button (even from a prompt's field, or with the
    // offer to stop the page's dialogs shown, as it is after answers in a row), Escape none.
    for (const auto& [script, keys, answer] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"confirm('Delete the job?')", "Return", "true"},
             {"confirm('Delete the job?')", "Escape", "false"},
             {"prompt('Your name?', 'Sam')", "Return", "Sam"},
             {"prompt('Your name?', 'Sam')", "Escape", "null"}}) {
        // The answer is cleared first, so a result left over from the previous row cannot pass for
        // this one.
        run("window.answer = undefined; setTimeout(() => { window.answer = String(" + std::string(script) +
            "); }, 0); 'ok'");
        auto* shown = dialog();
        ASSERT_NE(shown, nullptr);
        // The key goes to whichever window has the keyboard, so sending it before the dialog is
        // active would press it elsewhere.
        ASSERT_TRUE(waitFor([&] { return shown->is_active(); }));
        // Real key events come from the external tool xdotool, which must be installed; a status
        // other than 0 stops the test.
        ASSERT_EQ(std::system((std::string("xdotool key --clearmodifiers ") + keys).c_str()), 0);
        EXPECT_TRUE(waitFor([&] { return run("String(window.answer)") == answer; }))
            << script << " " << keys << ": " << run("String(window.answer)");
    }
}

TEST_F(WebAppScreenTest, APageOpeningDialogsInALoopCanBeStoppedUntilItLoadsAgain) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    const auto dialog = [&] {
        Gtk::Window* found = nullptr;
        waitFor([&] {
            for (auto* shown : shownWindows(window.get()))
                found = shown;
            return found != nullptr;
        });
        return found;
    };
    // The loop ends by itself after 1000 alerts. The confirm and the prompt after it put their
    // answers into one text, which is set only once everything has been answered.
    run("setTimeout(() => { let n = 0; for (;;) { alert('Again ' + n); if (++n === 1000) break; }"
        " window.answer = String(confirm('Sure?')) + ' ' + String(prompt('Name?', 'Sam')); }, 0); 'ok'");
    auto* first = dialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(findAll<Gtk::CheckButton>(*first).empty()) << "a page's first dialog is a plain one";
    clickNow(findButton(*first, "OK"));

    auto* second = dialog();
    ASSERT_NE(second, nullptr);
    const auto stops = findAll<Gtk::CheckButton>(*second);
    ASSERT_EQ(stops.size(), 1u) << "the next one at once offers to stop them";
    EXPECT_EQ(std::string(stops[0]->get_label()), std::string(web::stopDialogsText));
    // The choice takes effect with the answer to this same dialog, the second of the page.
    stops[0]->set_active(true);
    clickNow(findButton(*second, "OK"));
    // The rest of the loop, the confirm and the prompt answer without a dialog.
    ASSERT_TRUE(
        waitFor([&] { return run("String(window.answer)") == "false null"; }, std::chrono::seconds{30}));
    EXPECT_TRUE(shownWindows(window.get()).empty());

    // Loaded again, the page may ask again.
    webkit_web_view_reload(view());
    // The old page's answer was "false null", so "undefined" proves that a new page is being
    // asked.
    ASSERT_TRUE(waitFor([&] { return run("String(window.answer)") == "undefined" && title() == "Acme"; }));
    run("setTimeout(() => { window.answer = String(confirm('Delete the job?')); }, 0); 'ok'");
    auto* again = dialog();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(findAll<Gtk::CheckButton>(*again).empty());
    clickNow(findButton(*again, "OK"));
    ASSERT_TRUE(waitFor([&] { return run("String(window.answer)") == "true"; }));
}

TEST_F(WebAppScreenTest, APagePrintingInALoopGetsOnePrintDialog) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    // The print dialog runs until answered, inside the page's call: each one is noted and
    // cancelled from a timer of the same loop.
    struct Seen {
        GtkWindow* parent;
        int dialogs = 0;
        bool modalOverParent = true;
    } seen{window->gobj()};
    const auto timer = g_timeout_add(
        100,
        +[](gpointer data) -> gboolean {
            auto* noted = static_cast<Seen*>(data);
            GListModel* toplevels = gtk_window_get_toplevels();
            for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
                // The list returns a new reference for each item, released at the end of the round
                // whether or not it was a print dialog.
                auto* shown = GTK_WINDOW(g_list_model_get_item(toplevels, i));
                if (GTK_IS_PRINT_UNIX_DIALOG(shown) && gtk_widget_get_visible(GTK_WIDGET(shown))) {
                    ++noted->dialogs;
                    // Once false, this stays false, so one badly placed dialog is remembered to
                    // the end.
                    noted->modalOverParent = noted->modalOverParent && gtk_window_get_modal(shown) &&
                                             gtk_window_get_transient_for(shown) == noted->parent;
                    gtk_dialog_response(GTK_DIALOG(shown), GTK_RESPONSE_CANCEL);
                }
                g_object_unref(shown);
            }
            // The timer goes on after the first dialog, so further ones would be counted and
            // cancelled too instead of blocking the page.
            return G_SOURCE_CONTINUE;
        },
        &seen);
    // Fifty calls in a row, and the flag is set only after the last has returned. The other 49
    // must therefore come back without a dialog.
    run("setTimeout(() => { for (let n = 0; n < 50; ++n) print(); window.printed = true; }, 0); 'ok'");
    ASSERT_TRUE(waitFor([&] { return run("String(window.printed)") == "true"; }, std::chrono::seconds{30}));
    waitFor([] { return false; }, std::chrono::milliseconds{300});
    // Removed before the function ends, since the timer writes into a local variable.
    g_source_remove(timer);
    EXPECT_EQ(seen.dialogs, 1) << "the page's own print() still prints, once";
    EXPECT_TRUE(seen.modalOverParent);
}

TEST_F(WebAppScreenTest, AFileInputGetsTheDesktopsFileChooser) {
    writeFile(downloads / "a.txt", "a");
    writeFile(downloads / "b.txt", "b");
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    const auto chooser = [&] {
        GtkFileChooser* found = nullptr;
        waitFor([&] {
            for (auto* shown : shownWindows(window.get())) {
                if (GTK_IS_FILE_CHOOSER(shown->gobj()))
                    found = GTK_FILE_CHOOSER(shown->gobj());
            }
            return found != nullptr;
        });
        return found;
    };
    // Selects the named files from the download folder and accepts. The wait is needed because
    // accepting before the selection is made would hand the page nothing.
    const auto choose = [&](GtkFileChooser* dialog, std::vector<std::string> names) {
        for (const auto& name : names) {
            GFile* file = g_file_new_for_path((downloads / name).c_str());
            gtk_file_chooser_set_file(dialog, file, nullptr);
            g_object_unref(file);
        }
        // The chooser selects once it has read the folder.
        waitFor([&] {
            // A new list comes back from each call, so it is released on each poll.
            GListModel* files = gtk_file_chooser_get_files(dialog);
            const auto count = g_list_model_get_n_items(files);
            g_object_unref(files);
            return count == names.size();
        });
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    };

    click("file");
    auto* single = chooser();
    ASSERT_NE(single, nullptr);
    // The two inputs differ only in their multiple attribute, which the chooser has to follow.
    EXPECT_FALSE(gtk_file_chooser_get_select_multiple(single));
    choose(single, {"a.txt"});
    ASSERT_TRUE(waitFor([&] { return run("document.getElementById('file').files.length") == "1"; }));
    EXPECT_EQ(run("document.getElementById('file').files[0].name"), "a.txt");

    click("files");
    auto* several = chooser();
    ASSERT_NE(several, nullptr);
    EXPECT_TRUE(gtk_file_chooser_get_select_multiple(several));
    // The page must hear of a cancelled choice as well; its list of files then stays at 0.
    gtk_dialog_response(GTK_DIALOG(several), GTK_RESPONSE_CANCEL);
    waitFor([] { return false; }, std::chrono::milliseconds{300});
    EXPECT_EQ(run("document.getElementById('files').files.length"), "0") << "cancelling chooses nothing";
}

TEST_F(WebAppScreenTest, AKilledWebProcessReloadsThePage) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    // Both marks exist only in the running page. The title is changed so that the wait for the
    // server's title cannot succeed before the reload.
    run("window.marker = 'before'; document.title = 'Changed'; 'ok'");
    const auto processes = webProcesses();
    // Without a process to kill, the rest would not test a crash at all.
    ASSERT_FALSE(processes.empty());
    for (pid_t pid : processes)
        kill(pid, SIGKILL);
    // A fresh page: the title is the server's again and the script's state is gone.
    ASSERT_TRUE(waitFor([&] { return title() == "Acme" && run("String(window.marker)") == "undefined"; }));
    // A page brought back after a crash has to become ready again as well, so that the program's
    // commands reach it.
    ASSERT_TRUE(waitFor([] { return web::WebCommands::shared().pageReady; }));
}

} // namespace
