// Find in page and zoom, on the real engine in real windows: on the web app screen against a
// loopback HTTPS server that only the test CA vouches for, and in a viewer window its page opens.

#include "async/VirtualLoop.h"
#include "platform/linux/GlibMainQueue.h"
#include "session/Session.h"
#include "support/RealLoopFakes.h"
#include "support/TestHttpsServer.h"
#include "support/WebScreenSuite.h"
#include "support/WebTesting.h"
#include "web/WebCommands.h"
#include "web/gtk/ViewerWindow.h"
#include "web/gtk/WebAppScreen.h"

#include <cmath>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <string>
#include <tuple>
#include <vector>
// Last: Xlib's macros must not reach other headers.
#include <gdk/x11/gdkx.h>

using namespace halvio;
using namespace halvio::testing;
using namespace std::chrono_literals;

namespace {

// Used both to sign in and in the query of the page's address, so the two must stay the same
// value.
constexpr const char* businessKey = "abcdefghijklmnopqrstuvwx";

// "apple" three times in three cases, and tall enough to scroll.
constexpr const char* businessPage = R"(<!doctype html><html><head><meta charset="utf-8"><title>Acme</title>
</head><body>
<h1>Today</h1>
<p id="first">An apple a day.</p>
<p id="second">APPLE pie at noon.</p>
<p id="third">Pear and Apple tart.</p>
<div style="height: 4000px"></div>
<script>
function showQuote() {
  const blob = new Blob(['<title>Q</title><h1>Quote 42</h1><p>One pear.</p><p>Two pears.</p>'], {type: 'text/html'});
  window.quote = window.open(URL.createObjectURL(blob));
}
</script></body></html>)";

// The server and the queue live for the whole suite, while the fakes, the window and the screen
// belong to one test. SetUp signs in but opens nothing: a test calls openBusinessPage itself, so
// it can put a zoom level in the settings beforehand, or open the page again later to see what a
// new screen takes over.
class PageToolsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = startWebScreenSuite("halvio-page-tools-test");
        // GoogleTest runs this before it builds the first fixture object, which the member fakes
        // needs: its initialiser takes this pointer.
        queue = std::make_shared<GlibMainQueue>();
        server->replies["/"] = {200, "text/html", businessPage, {}};
    }
    static void TearDownTestSuite() {
        // Static members would otherwise live until the program exits, so the suite lets go of
        // them here.
        server.reset();
        queue.reset();
    }

    // A fatal assertion inside a helper returns from the helper alone. The wrapper passes it on,
    // and GoogleTest then skips the test body but still runs TearDown.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(signInToAcme(fakes, businessKey)); }

    void TearDown() override {
        // The screen goes with its window. The loop below then closes whatever else a test left
        // open, such as a viewer.
        window.reset();
        for (auto* shown : shownWindows())
            shown->close();
        // The condition is never true, so this is a plain pause of 100 ms in which work set off by
        // the closing can still run.
        waitFor([] { return false; }, 100ms);
        // Comes last, once the windows are closed. The fakes themselves are destroyed after
        // TearDown, together with the fixture object.
        Platform::install({});
    }

    // A new window with a new screen on the business page, shown and ready for keys.
    void openBusinessPage() {
        // make_unique builds the new window before the assignment drops an old one, so a test that
        // opens the page a second time resets window first.
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 700);
        web::gtk::Coordinator::Options options{tlsFile("ca.pem"), {}};
        // The port is read from the running server, so the address is put together here and cannot
        // be a constant.
        const auto address =
            "https://acme.halvio.localhost:" + std::to_string(server->port()) + "/?key=" + businessKey;
        // The window owns the managed screen once it is its child; the fixture keeps a plain
        // pointer to it.
        screen =
            Gtk::make_managed<web::gtk::WebAppScreen>(*Url::parse(address), Platform::current(), options);
        window->set_child(*screen);
        window->present();
        ASSERT_TRUE(waitFor([] { return web::WebCommands::shared().pageReady; }, 30s));
        // pageReady is in the shared WebCommands, not in this screen, so the title is checked on
        // this very view as well. The window must be active too, or the keys sent by press would
        // go elsewhere.
        ASSERT_TRUE(waitFor([&] { return title(view()) == "Acme" && window->is_active(); }));
    }
    WebKitWebView* view() { return screen->webView().view(); }
    static std::string title(WebKitWebView* view) {
        // The engine gives null while a page has no title, and a std::string must not be built
        // from null.
        const char* text = webkit_web_view_get_title(view);
        return text != nullptr ? text : "";
    }
    std::string run(WebKitWebView* in, const std::string& script) {
        // A script that fails becomes a text no test expects, so the comparison fails and can
        // print it.
        return evaluate(in, script).value_or("<failed>");
    }
    // The id of the element holding the page's selection: the match the engine shows.
    std::string selected(WebKitWebView* in) {
        // The anchor is the text node the match lies in, so its parent is the paragraph. With
        // "APPLE" marked in the second one this gives "second:apple"; the lower case lets one
        // expected word serve all three spellings. Without a selection the result is empty.
        return run(in, "(() => { const s = getSelection(); return s.rangeCount && s.anchorNode ?"
                       " s.anchorNode.parentElement.id + ':' + s.toString().toLowerCase() : ''; })()");
    }
    // The page as the engine draws it, without the selection: what find marks shows here.
    static std::vector<guchar> pixelsOf(WebKitWebView* view) {
        struct Outcome {
            bool done = false;
            GdkTexture* texture = nullptr;
        } outcome;
        // The snapshot is asynchronous and takes a C callback, which cannot capture, so outcome
        // travels as its data pointer and waitFor below runs until done is set.
        webkit_web_view_get_snapshot(
            view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            +[](GObject* source, GAsyncResult* result, gpointer data) {
                auto* out = static_cast<Outcome*>(data);
                // On failure this returns null, which the check after the wait turns into an empty
                // result; the error itself is not asked for.
                out->texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
                out->done = true;
            },
            &outcome);
        std::vector<guchar> pixels;
        if (!waitFor([&] { return outcome.done; }) || outcome.texture == nullptr)
            return pixels;
        const auto width = static_cast<std::size_t>(gdk_texture_get_width(outcome.texture));
        // The download writes four bytes a pixel in rows without padding: a picture of 1000 by 700
        // needs 2,800,000 bytes, in rows of 4,000.
        pixels.resize(width * static_cast<std::size_t>(gdk_texture_get_height(outcome.texture)) * 4);
        gdk_texture_download(outcome.texture, pixels.data(), width * 4);
        // The finish call handed over a reference of our own. It is dropped once the pixels are
        // copied out.
        g_object_unref(outcome.texture);
        return pixels;
    }
    static void press(const std::string& keys) {
        // The keys go through the X server to whatever window has the focus, not to a given
        // widget, so the caller first makes sure the right one has it. The result is 0 when
        // xdotool ran and succeeded.
        ASSERT_EQ(std::system(("xdotool key --clearmodifiers " + keys).c_str()), 0) << keys;
    }
    static int percent(WebKitWebView* view) {
        // The engine keeps a factor, such as 1.33 for 133 %. Multiplied, a double can land just
        // under the whole number, where a plain cast would give one less, so it is rounded.
        return static_cast<int>(std::lround(webkit_web_view_get_zoom_level(view) * 100));
    }
    // Whether the keyboard is in `widget` (a search entry's text is a part of it).
    static bool typingIn(Gtk::Widget& widget) {
        // A widget outside any window has no root, which counts as not having the keyboard.
        auto* root = widget.get_root();
        auto* focus = root != nullptr ? root->get_focus() : nullptr;
        // is_ancestor asks whether `widget` is an ancestor of the focus, not the other way round.
        return focus != nullptr && (focus == &widget || focus->is_ancestor(widget));
    }
    static std::string label(web::gtk::FindBar& bar) { return bar.matchesLabel().get_text(); }
    // Sets the whole text at once without any key events, so it works wherever the keyboard is,
    // and replaces what was there.
    static void type(web::gtk::FindBar& bar, const std::string& text) { bar.entry().set_text(text); }

    static inline std::shared_ptr<GlibMainQueue> queue;
    static inline std::unique_ptr<TestServer> server;

    // New for each test, so a stored web.zoom does not reach the next one. Within a test it
    // outlives window.reset(), which is how a second screen finds the level the first one kept.
    RealLoopFakes fakes{queue};
    std::unique_ptr<Gtk::Window> window;
    // Owned by the window, so it is valid until window is reset; openBusinessPage then sets it
    // anew.
    web::gtk::WebAppScreen* screen = nullptr;
};

TEST_F(PageToolsTest, FindCountsMatchesAndStepsThroughThemWithTheKeysAndButtons) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    auto& bar = screen->pageArea().findBar();
    EXPECT_FALSE(bar.get_search_mode());
    screen->pageArea().findBar().showFind();
    EXPECT_TRUE(bar.get_search_mode());
    // The step keys below go to the focused widget, so the test cannot go on before the field has
    // the focus.
    ASSERT_TRUE(waitFor([&] { return typingIn(bar.entry()); })) << "the keyboard is in the field";

    type(bar, "apple");
    // The steps below count on starting at the first match, so the test stops here if it is not
    // reached.
    ASSERT_TRUE(waitFor([&] { return label(bar) == "1 of 3"; })) << label(bar);
    EXPECT_FALSE(bar.entry().has_css_class("error"));
    ASSERT_TRUE(waitFor([&] { return selected(view()) == "first:apple"; })) << selected(view());

    // Each step, and the match the engine shows with it: the count follows the engine's own steps.
    using Step = std::tuple<const char*, const char*, const char*>;
    // With three matches the row goes 1, 2, 3 and past the end to 1 again, then backwards past the
    // start to 3 and on to 2. The last two rows press the buttons: "next" and "previous" are not
    // key names.
    for (const auto& [how, expected, shown] : std::vector<Step>{{"Return", "2 of 3", "second"},
                                                                {"ctrl+g", "3 of 3", "third"},
                                                                {"KP_Enter", "1 of 3", "first"},
                                                                {"shift+Return", "3 of 3", "third"},
                                                                {"ctrl+shift+g", "2 of 3", "second"},
                                                                {"next", "3 of 3", "third"},
                                                                {"previous", "2 of 3", "second"}}) {
        // As a std::string it is compared by its letters; two const char pointers would be
        // compared by address.
        const std::string step = how;
        if (step == "next")
            clickNow(&bar.nextButton());
        else if (step == "previous")
            clickNow(&bar.previousButton());
        else
            press(step);
        EXPECT_TRUE(waitFor([&] { return label(bar) == expected; })) << step << ": " << label(bar);
        // The label alone could be right while the page shows another match, so the engine's
        // selection is checked as well.
        EXPECT_TRUE(waitFor([&] { return selected(view()) == std::string(shown) + ":apple"; }))
            << step << ": " << selected(view());
    }
    EXPECT_TRUE(typingIn(bar.entry())) << "stepping leaves the keyboard in the field";
    EXPECT_EQ(std::string(bar.entry().get_text()), "apple") << "the step keys type nothing";

    // A new text starts at its first match.
    type(bar, "pie");
    // The label stood at "2 of 3" before, so neither the old position nor the old count may carry
    // over.
    EXPECT_TRUE(waitFor([&] { return label(bar) == "1 of 1"; })) << label(bar);
}

TEST_F(PageToolsTest, AWordThePageLacksSaysNoResults) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    auto& bar = screen->pageArea().findBar();
    screen->pageArea().findBar().showFind();
    type(bar, "banana");
    ASSERT_TRUE(waitFor([&] { return label(bar) == "No results"; })) << label(bar);
    EXPECT_TRUE(bar.entry().has_css_class("error"));
    EXPECT_FALSE(bar.nextButton().get_sensitive());
    EXPECT_FALSE(bar.previousButton().get_sensitive());
    press("Return");
    // Nothing should change here, so there is no condition to wait for; the pause gives a wrong
    // change time to show.
    waitFor([] { return false; }, 200ms);
    EXPECT_EQ(label(bar), "No results");

    // Mended, the text is found again and the field looks normal.
    type(bar, "APPLE");
    // The same three matches as for "apple": the search takes no notice of case.
    ASSERT_TRUE(waitFor([&] { return label(bar) == "1 of 3"; })) << label(bar);
    EXPECT_FALSE(bar.entry().has_css_class("error"));
    EXPECT_TRUE(bar.nextButton().get_sensitive());
    // An empty field is a state of its own: no label and no error look, unlike a word that is not
    // found.
    type(bar, "");
    ASSERT_TRUE(waitFor([&] { return label(bar).empty(); })) << label(bar);
    EXPECT_FALSE(bar.entry().has_css_class("error"));
}

TEST_F(PageToolsTest, EscapeClosesTheFindBarAndThePageHasTheKeysAndNoHighlightBack) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    // Taken before the bar opens, as the picture to compare with: the later one must differ while
    // a match is marked and equal it byte for byte after Escape.
    const auto unmarked = pixelsOf(view());
    ASSERT_FALSE(unmarked.empty());
    auto& bar = screen->pageArea().findBar();
    screen->pageArea().findBar().showFind();
    type(bar, "apple");
    ASSERT_TRUE(waitFor([&] { return label(bar) == "1 of 3"; }));
    ASSERT_TRUE(waitFor([&] { return pixelsOf(view()) != unmarked; })) << "the match is marked";
    press("Escape");
    ASSERT_TRUE(waitFor([&] { return !bar.get_search_mode(); }));
    EXPECT_TRUE(waitFor([&] { return gtk_widget_has_focus(GTK_WIDGET(view())); }));
    EXPECT_TRUE(waitFor([&] { return pixelsOf(view()) == unmarked; })) << "the mark is gone";
    // The page itself gets the next keys.
    run(view(), "window.keys = []; addEventListener('keydown', (e) => keys.push(e.key)); 'ok'");
    press("x");
    // The listener was added after Escape was pressed, so the list is exactly "x" if the page got
    // this key and no other.
    EXPECT_TRUE(waitFor([&] { return run(view(), "keys.join()") == "x"; })) << run(view(), "keys.join()");

    // Opened again, it has the text selected, so typing replaces it, and searches it anew.
    screen->pageArea().findBar().showFind();
    ASSERT_TRUE(waitFor([&] { return typingIn(bar.entry()); }));
    int start = 0, end = 0;
    // Bounds 0 and 5 cover all five letters of "apple".
    EXPECT_TRUE(bar.entry().get_selection_bounds(start, end));
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 5);
    EXPECT_TRUE(waitFor([&] { return label(bar) == "1 of 3"; })) << label(bar);
}

TEST_F(PageToolsTest, ZoomStepsAlongTheTableAndTheNextScreenStartsWhereItWas) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    EXPECT_EQ(percent(view()), 100);
    // Opening a page must not write the setting; the changes below do.
    EXPECT_FALSE(fakes.defaults->contains("web.zoom")) << "nothing kept before a change";
    using Change = std::pair<void (web::gtk::PageZoom::*)(), int>;
    // Starts at 100 and follows the steps 110, 120, 133, then back to 120. The reset goes straight
    // to 100, whatever the level was, and the last three rows go below it.
    for (const auto& [change, expected] : std::vector<Change>{{&web::gtk::PageZoom::zoomIn, 110},
                                                              {&web::gtk::PageZoom::zoomIn, 120},
                                                              {&web::gtk::PageZoom::zoomIn, 133},
                                                              {&web::gtk::PageZoom::zoomOut, 120},
                                                              {&web::gtk::PageZoom::reset, 100},
                                                              {&web::gtk::PageZoom::zoomOut, 90},
                                                              {&web::gtk::PageZoom::zoomOut, 80},
                                                              {&web::gtk::PageZoom::zoomIn, 90}}) {
        (screen->pageArea().zoom().*change)();
        // Checked without a wait: the view has the new level as soon as the call returns, and the
        // setting and the indicator follow in the same call.
        EXPECT_EQ(percent(view()), expected);
        EXPECT_EQ(fakes.defaults->integer("web.zoom"), expected);
        auto& indicator = screen->pageArea().zoom().indicator();
        EXPECT_TRUE(indicator.get_visible());
        // The number and the sign are joined by a no-break space, so a plain space in the expected
        // text would not match.
        EXPECT_EQ(std::string(indicator.get_text()), std::to_string(expected) + "\u00a0%");
    }
    // The page lays itself out at the level: its CSS pixels are larger.
    const auto wideAt90 = std::stoi(run(view(), "String(innerWidth)"));
    screen->pageArea().zoom().reset();
    EXPECT_TRUE(waitFor([&] { return std::stoi(run(view(), "String(innerWidth)")) < wideAt90; }));

    // Twenty calls are more than the steps there are, so the later ones meet the end of the table
    // and must leave the level there.
    for (int i = 0; i < 20; ++i)
        screen->pageArea().zoom().zoomIn();
    EXPECT_EQ(percent(view()), 300) << "the largest step";
    for (int i = 0; i < 20; ++i)
        screen->pageArea().zoom().zoomOut();
    EXPECT_EQ(percent(view()), 30) << "the smallest step";

    // Three steps up from 30 reach 80, a level that a screen starting at the usual 100 could not
    // show by chance.
    screen->pageArea().zoom().zoomIn();
    screen->pageArea().zoom().zoomIn();
    screen->pageArea().zoom().zoomIn();
    ASSERT_EQ(percent(view()), 80);
    window.reset();
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    EXPECT_EQ(percent(view()), 80) << "kept for the next screen";
    EXPECT_FALSE(screen->pageArea().zoom().indicator().get_visible()) << "a start is no change";

    // A value put in the settings by hand starts at the step nearest it.
    fakes.defaults->setInteger("web.zoom", 128);
    window.reset();
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    // 128 lies between the steps 120 and 133, 8 from the one and 5 from the other, so 133 is
    // taken.
    EXPECT_EQ(percent(view()), 133);
}

TEST_F(PageToolsTest, CtrlScrollZoomsAndAPlainScrollScrollsThePage) {
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    auto* surface = gtk_native_get_surface(GTK_NATIVE(window->gobj()));
    // The window id that xdotool needs exists on X11 alone, so the test stops here on another
    // backend.
    ASSERT_TRUE(GDK_IS_X11_SURFACE(surface));
    const auto xid = std::to_string(gdk_x11_surface_get_xid(surface));
    // Wheel events go to what is under the pointer, so it is first put inside the page, at a place
    // counted from the window's own corner.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + xid + " 500 400").c_str()), 0);
    const auto scroll = [](const char* how) {
        ASSERT_EQ(std::system((std::string("xdotool ") + how).c_str()), 0) << how;
    };

    // X11 reports the wheel as buttons: 4 is a notch up, 5 a notch down.
    scroll("keydown ctrl click 4 keyup ctrl");
    ASSERT_TRUE(waitFor([&] { return percent(view()) == 110; })) << percent(view());
    // Two notches while Ctrl stays down must count as two steps, 110 to 120 to 133.
    scroll("keydown ctrl click 4 click 4 keyup ctrl");
    ASSERT_TRUE(waitFor([&] { return percent(view()) == 133; })) << percent(view());
    scroll("keydown ctrl click 5 keyup ctrl");
    ASSERT_TRUE(waitFor([&] { return percent(view()) == 120; })) << percent(view());
    EXPECT_EQ(fakes.defaults->integer("web.zoom"), 120);
    EXPECT_EQ(run(view(), "String(scrollY)"), "0") << "a zooming scroll does not scroll";

    scroll("click 5 click 5");
    EXPECT_TRUE(waitFor([&] { return run(view(), "String(scrollY > 0)") == "true"; }));
    // A late zoom would show within this pause; the scroll itself has already been seen.
    waitFor([] { return false; }, 300ms);
    EXPECT_EQ(percent(view()), 120) << "without Ctrl the level stays";
}

// The level shown over the page, on virtual time: a bare view in a window of its own.
TEST_F(PageToolsTest, TheZoomLevelShowsOverThePageForASecondAndAHalf) {
    // The indicator's time runs on this loop and moves when advance is called, while layout and
    // drawing still need real time and waitFor.
    auto loop = std::make_shared<async::VirtualLoop>();
    auto* bare = WEBKIT_WEB_VIEW(webkit_web_view_new());
    // Lives on the stack and is gone before TearDown; the fixture's own window stays empty in this
    // test.
    Gtk::Window shown;
    shown.set_default_size(800, 600);
    // The area starts at level 100, so the first step up gives 110.
    auto* area = Gtk::make_managed<web::gtk::PageArea>(bare, 100, nullptr, loop);
    shown.set_child(*area);
    shown.present();
    auto& indicator = area->zoom().indicator();
    // The positions checked below are measured against this size, so the layout has to be done
    // first.
    ASSERT_TRUE(waitFor([&] { return area->get_width() == 800 && area->get_height() == 600; }));
    EXPECT_FALSE(indicator.get_visible());

    area->zoom().zoomIn();
    EXPECT_EQ(percent(bare), 110);
    EXPECT_TRUE(indicator.get_visible());
    EXPECT_EQ(std::string(indicator.get_text()), "110\u00a0%");
    EXPECT_TRUE(indicator.has_css_class("osd"));
    // At the page's top right, clear of the edges.
    ASSERT_TRUE(waitFor([&] { return indicator.get_width() > 0; }));
    graphene_rect_t bounds;
    ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(indicator.gobj()), GTK_WIDGET(area->gobj()), &bounds));
    // In an area 800 wide, a left edge past 400 puts the indicator in the right half, and a right
    // edge under 800 keeps it off the border.
    EXPECT_GT(bounds.origin.x, 400);
    EXPECT_LT(bounds.origin.x + bounds.size.width, 800);
    EXPECT_GT(bounds.origin.y, 0);
    EXPECT_LT(bounds.origin.y, 100);

    // The first change would hide the indicator at 1500 ms. The second one, at 1000 ms, moves that
    // to 2500: at 2499 it still shows, and one more millisecond hides it.
    loop->advance(1s);
    area->zoom().zoomIn();
    EXPECT_EQ(std::string(indicator.get_text()), "120\u00a0%");
    loop->advance(1499ms);
    EXPECT_TRUE(indicator.get_visible()) << "each change starts the moment over";
    loop->advance(1ms);
    EXPECT_FALSE(indicator.get_visible());
    // Hiding the indicator leaves the level as it was.
    EXPECT_EQ(percent(bare), 120);
}

TEST_F(PageToolsTest, AViewerOpensOverItsOpenerWithFindAndZoomAndEscapeClosesIt) {
    // Set before the page opens, since a screen takes up the kept level when it starts.
    fakes.defaults->setInteger("web.zoom", 120);
    ASSERT_NO_FATAL_FAILURE(openBusinessPage());
    ASSERT_EQ(percent(view()), 120);
    run(view(), "showQuote(); 'ok'");
    // The window passed in is left out of the list, so the one that remains is the viewer.
    ASSERT_TRUE(waitFor([&] { return shownWindows(window.get()).size() == 1; }));
    auto* viewer = dynamic_cast<web::gtk::ViewerWindow*>(shownWindows(window.get()).front());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->get_transient_for(), window.get());
    ASSERT_TRUE(waitFor([&] { return title(viewer->view()) == "Q" && viewer->is_active(); }));

    // No larger than the room on the opener's monitor.
    GdkRectangle workArea{};
    auto* surface = gtk_native_get_surface(GTK_NATIVE(window->gobj()));
    gdk_x11_monitor_get_workarea(
        gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface), &workArea);
    ASSERT_GT(workArea.height, 0);
    int width = 0, height = 0;
    // The default size is what the viewer asked for; get_width and get_height below give what it
    // really got.
    viewer->get_default_size(width, height);
    EXPECT_EQ(width, 900) << "the display has room for the whole size";
    EXPECT_EQ(height, 1000);
    EXPECT_LE(viewer->get_width(), workArea.width);
    EXPECT_LE(viewer->get_height(), workArea.height);

    // At the kept level; its own changes stay its own.
    EXPECT_EQ(percent(viewer->view()), 120);
    // One step from 120 is 133 in the viewer, while the setting and the opener both stay at 120.
    viewer->pageArea().zoom().zoomIn();
    EXPECT_EQ(percent(viewer->view()), 133);
    EXPECT_EQ(fakes.defaults->integer("web.zoom"), 120);
    EXPECT_EQ(percent(view()), 120);
    // A reset means 100 here too, not the kept 120 the viewer started from.
    viewer->pageArea().zoom().reset();
    EXPECT_EQ(percent(viewer->view()), 100);

    auto& bar = viewer->pageArea().findBar();
    viewer->pageArea().findBar().showFind();
    ASSERT_TRUE(waitFor([&] { return typingIn(bar.entry()); }));
    // The viewer's page has "pear" and "pears", so part of a word counts and there are two
    // matches. The opener's page has one, so "of 2" also shows that the right page is searched.
    type(bar, "pear");
    ASSERT_TRUE(waitFor([&] { return label(bar) == "1 of 2"; })) << label(bar);
    press("Return");
    EXPECT_TRUE(waitFor([&] { return label(bar) == "2 of 2"; })) << label(bar);

    // Escape closes the find bar first, then the window.
    press("Escape");
    ASSERT_TRUE(waitFor([&] { return !bar.get_search_mode(); }));
    // Gives the same Escape time to reach the window as well, which it must not; the second one
    // below is what closes it.
    waitFor([] { return false; }, 200ms);
    EXPECT_FALSE(viewer->closed());
    EXPECT_TRUE(gtk_widget_has_focus(GTK_WIDGET(viewer->view())));
    press("Escape");
    ASSERT_TRUE(waitFor([&] { return shownWindows(window.get()).empty(); }));
    // The coordinator still lists the viewer after it has closed, so its state can be asked there.
    EXPECT_TRUE(screen->coordinator().viewers().front()->closed());
    // No window may be left behind hidden after the close.
    EXPECT_EQ(hiddenToplevels(), 0);
}

} // namespace
