// Editing in the business page on the real engine, in a real window: spelling corrections, the
// context menu and file inputs. The pointer and the keys come from xdotool, as a person's would.

#include "platform/linux/GlibMainQueue.h"
#include "session/Session.h"
#include "support/Files.h"
#include "support/RealLoopFakes.h"
#include "support/TestHttpsServer.h"
#include "support/WebScreenSuite.h"
#include "support/WebTesting.h"
#include "web/WebCommands.h"
#include "web/gtk/PageContextMenu.h"
#include "web/gtk/WebAppScreen.h"

#include <gdk/x11/gdkx.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <sstream>

using namespace halvio;
using namespace halvio::testing;
using ::testing::ElementsAre;

namespace {

constexpr const char* businessKey = "abcdefghijklmnopqrstuvwx";

std::string businessPage(guint16 port) {
    const std::string other = "https://other.halvio.localhost:" + std::to_string(port);
    return R"(<!doctype html><html><head><meta charset="utf-8"><title>Acme</title><style>
body { margin: 0; font: 20px sans-serif; }
p { margin: 20px; }
textarea, input[type=text] { display: block; margin: 20px; width: 600px; font: 20px/30px monospace;
  padding: 4px; border: 1px solid gray; }
</style></head><body>
<p><a id="inplace" href="/second">Second page</a> <a id="other" href=")" +
           other + R"(/elsewhere">Other host</a> <a id="report" href="/report.csv" download>Report</a></p>
<textarea id="notes" rows="2"></textarea>
<input id="subject" type="text">
<input id="code" type="text" spellcheck="false">
<input id="quote" type="file" accept="application/pdf,image/*"><input id="photos" type="file" multiple>
<p id="empty" style="height: 100px"></p>
<div id="dropZone" style="margin: 20px; width: 300px; height: 150px; border: 2px dashed gray">Drop here</div>
<script>
// What the page's own drop zone and the file input are given.
window.drops = [];
const zone = document.getElementById('dropZone');
zone.addEventListener('dragover', event => event.preventDefault());
zone.addEventListener('drop', event => {
  event.preventDefault();
  window.drops.push(event.dataTransfer.files.length + ' files');
});
window.changes = 0;
document.getElementById('quote').addEventListener('change', () => ++window.changes);
// The middle of an element or of a word in a field, in the view's coordinates.
function middleOf(id) {
  const r = document.getElementById(id).getBoundingClientRect();
  return Math.round(r.left + r.width / 2) + ' ' + Math.round(r.top + r.height / 2);
}
function middleOfWord(id, word) {
  const field = document.getElementById(id);
  const style = getComputedStyle(field);
  const measure = document.createElement('canvas').getContext('2d');
  measure.font = style.fontSize + ' ' + style.fontFamily;
  const before = field.value.slice(0, field.value.indexOf(word));
  const r = field.getBoundingClientRect();
  const x = r.left + parseFloat(style.borderLeftWidth) + parseFloat(style.paddingLeft) +
            measure.measureText(before).width + measure.measureText(word).width / 2;
  const y = r.top + parseFloat(style.borderTopWidth) + parseFloat(style.paddingTop) +
            parseFloat(style.lineHeight) / 2;
  return Math.round(x) + ' ' + Math.round(y);
}
</script></body></html>)";
}

// A point of a widget as xdotool names it: its X window and the place in it.
struct ScreenPoint {
    unsigned long window = 0;
    int x = 0;
    int y = 0;

    std::string forXdotool() const {
        return "--window " + std::to_string(window) + " " + std::to_string(x) + " " + std::to_string(y);
    }
};

std::optional<ScreenPoint> onScreen(GtkWidget* widget, double x, double y) {
    auto* native = gtk_widget_get_native(widget);
    graphene_point_t in = GRAPHENE_POINT_INIT(static_cast<float>(x), static_cast<float>(y));
    graphene_point_t out;
    if (native == nullptr || !gtk_widget_compute_point(widget, GTK_WIDGET(native), &in, &out))
        return std::nullopt;
    double dx = 0;
    double dy = 0;
    gtk_native_get_surface_transform(native, &dx, &dy);
    return ScreenPoint{gdk_x11_surface_get_xid(gtk_native_get_surface(native)), static_cast<int>(dx + out.x),
                       static_cast<int>(dy + out.y)};
}

// "x y" from the page, in its view's coordinates.
std::optional<ScreenPoint> onScreen(WebKitWebView* view, const std::string& pagePoint) {
    std::istringstream read(pagePoint);
    double x = 0;
    double y = 0;
    read >> x >> y;
    if (read.fail())
        return std::nullopt;
    const double zoom = webkit_web_view_get_zoom_level(view);
    return onScreen(GTK_WIDGET(view), x * zoom, y * zoom);
}

// A context menu as the engine shows it once every handler before the test's has run.
struct ShownMenu {
    std::vector<WebKitContextMenuAction> actions;
    // The program's own "Open Link", kept past the menu.
    std::shared_ptr<GAction> openInBrowser;
};

class PageEditingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = startWebScreenSuite("halvio-ui-test");
        queue = std::make_shared<GlibMainQueue>();
        server->replies["/"] = {200, "text/html", businessPage(server->port()), {}};
        server->replies["/second"] = {200, "text/html", "<title>Second</title>", {}};
    }
    static void TearDownTestSuite() {
        server.reset();
        queue.reset();
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(signInToAcme(fakes, businessKey));
        folder = std::filesystem::path(g_get_tmp_dir()) /
                 ("editing-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1000, 700);
        const auto address = "https://acme.halvio.localhost:" + std::to_string(server->port()) +
                             "/?key=" + std::string(businessKey);
        web::gtk::Coordinator::Options options{tlsFile("ca.pem"), [this] { return folder; }};
        screen =
            Gtk::make_managed<web::gtk::WebAppScreen>(*Url::parse(address), Platform::current(), options);
        window->set_child(*screen);
        window->present();
        ASSERT_TRUE(waitFor([] { return web::WebCommands::shared().pageReady; }, std::chrono::seconds{30}));
        ASSERT_TRUE(waitFor([&] { return window->is_active(); }));
        // After the coordinator's: the test sees the menu it leaves, and keeps it from showing.
        g_signal_connect(view(), "context-menu",
                         G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*,
                                        gpointer self) -> gboolean {
                             static_cast<PageEditingTest*>(self)->shown = readMenu(menu);
                             return TRUE;
                         }),
                         this);
    }

    void TearDown() override {
        if (screen != nullptr)
            g_signal_handlers_disconnect_by_data(view(), this);
        window.reset();
        for (auto* left : shownWindows())
            left->close();
        waitFor([] { return false; }, std::chrono::milliseconds{100});
        Platform::install({});
        std::filesystem::remove_all(folder);
    }

    static ShownMenu readMenu(WebKitContextMenu* menu) {
        ShownMenu read;
        for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr; entry = entry->next) {
            auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
            read.actions.push_back(webkit_context_menu_item_get_stock_action(item));
            GAction* action = webkit_context_menu_item_get_gaction(item);
            if (action != nullptr &&
                g_strcmp0(g_action_get_name(action), web::gtk::openInBrowserActionName) == 0)
                read.openInBrowser.reset(G_ACTION(g_object_ref(action)), g_object_unref);
        }
        return read;
    }

    WebKitWebView* view() { return screen->webView().view(); }
    std::string run(const std::string& script) { return evaluate(view(), script).value_or("<failed>"); }

    static void xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }

    // Right-clicks the page at "x y" (the page's coordinates) and waits for the menu.
    std::optional<ShownMenu> rightClick(const std::string& pagePoint) {
        const auto point = onScreen(view(), pagePoint);
        if (!point)
            return std::nullopt;
        shown.reset();
        xdotool("mousemove " + point->forXdotool() + " click 3");
        waitFor([&] { return shown.has_value(); }, std::chrono::seconds{5});
        return std::move(shown);
    }

    // Types into a field of the page, as from the keyboard.
    void typeInto(const std::string& id, const std::string& text) {
        gtk_widget_grab_focus(GTK_WIDGET(view()));
        ASSERT_EQ(run("document.getElementById('" + id + "').focus(); document.activeElement.id"), id);
        xdotool("type --delay 20 '" + text + "'");
        ASSERT_TRUE(waitFor([&] { return run("document.getElementById('" + id + "').value") == text; }));
    }

    static inline std::shared_ptr<GlibMainQueue> queue;
    static inline std::unique_ptr<TestServer> server;

    RealLoopFakes fakes{queue};
    std::filesystem::path folder;
    std::unique_ptr<Gtk::Window> window;
    web::gtk::WebAppScreen* screen = nullptr;
    std::optional<ShownMenu> shown;
};

bool offersCorrections(const ShownMenu& menu) {
    return std::find(menu.actions.begin(), menu.actions.end(), WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS) !=
           menu.actions.end();
}

// First in this file: spelling, once on, stays on in the process.
TEST_F(PageEditingTest, SpellingLoadsOnlyOnceTheFirstFieldWhoseWordsAreCheckedIsFocused) {
    auto* context = webkit_web_context_get_default();
    ASSERT_FALSE(webkit_web_context_get_spell_checking_enabled(context)) << "on before any field was focused";
    for (const auto& field : {"quote", "code"}) {
        run("document.getElementById('" + std::string(field) + "').focus()");
        // A message the focus sent comes before this script's answer.
        ASSERT_EQ(run("document.activeElement.id"), field);
        EXPECT_FALSE(webkit_web_context_get_spell_checking_enabled(context)) << field;
    }
    run("document.getElementById('notes').focus()");
    EXPECT_TRUE(waitFor([&] { return webkit_web_context_get_spell_checking_enabled(context); }));
}

TEST_F(PageEditingTest, AMisspeltWordInAFieldGetsCorrectionsAndARightOneNone) {
    // Words are checked as they are typed, each before the next: once the later word is marked,
    // the earlier one has been checked too.
    ASSERT_NO_FATAL_FAILURE(typeInto("notes", "receive recieve "));
    ASSERT_NO_FATAL_FAILURE(typeInto("subject", "Please recieve "));
    for (const auto& field : {"notes", "subject"}) {
        std::optional<ShownMenu> menu;
        ASSERT_TRUE(waitFor([&] {
            menu = rightClick(run("middleOfWord('" + std::string(field) + "', 'recieve')"));
            return menu && offersCorrections(*menu);
        })) << field;
        // Learning and ignoring the word come with the corrections, editing after them.
        EXPECT_THAT(menu->actions, ::testing::IsSupersetOf({WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING,
                                                            WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING,
                                                            WEBKIT_CONTEXT_MENU_ACTION_PASTE}))
            << field;
    }
    const auto right = rightClick(run("middleOfWord('notes', 'receive')"));
    ASSERT_TRUE(right.has_value());
    EXPECT_FALSE(offersCorrections(*right));
    EXPECT_THAT(right->actions, ::testing::Contains(WEBKIT_CONTEXT_MENU_ACTION_PASTE))
        << "still a field's menu";
}

TEST_F(PageEditingTest, TheContextMenuOpensNoWindowAndSendsOtherSitesToTheBrowser) {
    const auto business = rightClick(run("middleOf('inplace')"));
    ASSERT_TRUE(business.has_value());
    EXPECT_THAT(business->actions, ElementsAre(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
                                               WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD));

    // A business link the page marks as a download: that the web process tells.
    const auto report = rightClick(run("middleOf('report')"));
    ASSERT_TRUE(report.has_value());
    EXPECT_THAT(report->actions, ElementsAre(WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
                                             WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
                                             WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD));

    auto other = rightClick(run("middleOf('other')"));
    ASSERT_TRUE(other.has_value());
    EXPECT_THAT(other->actions, ElementsAre(WEBKIT_CONTEXT_MENU_ACTION_CUSTOM,
                                            WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
                                            WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD));
    ASSERT_NE(other->openInBrowser, nullptr);
    // Chosen, it hands the link to the browser and the page stays.
    g_action_activate(other->openInBrowser.get(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !fakes.workspace->opened.empty(); }));
    EXPECT_THAT(fakes.workspace->opened, ElementsAre("https://other.halvio.localhost:" +
                                                     std::to_string(server->port()) + "/elsewhere"));
    EXPECT_EQ(run("document.title"), "Acme");

    // An empty spot: no history, no stop; the inspector only where the engine's developer extras
    // are on, which the program never turns on.
    const auto empty = rightClick(run("middleOf('empty')"));
    ASSERT_TRUE(empty.has_value());
    EXPECT_THAT(empty->actions, ElementsAre(WEBKIT_CONTEXT_MENU_ACTION_RELOAD));
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view()), TRUE);
    const auto inspecting = rightClick(run("middleOf('empty')"));
    webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view()), FALSE);
    ASSERT_TRUE(inspecting.has_value());
    EXPECT_THAT(inspecting->actions,
                ElementsAre(WEBKIT_CONTEXT_MENU_ACTION_RELOAD, WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION,
                            WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT))
        << "a separator before it";
}

} // namespace

namespace {

// A window of the test's own that offers a file by dragging, as a file manager does.
class FileSource {
public:
    explicit FileSource(const std::filesystem::path& path) : label_("file") {
        window_.set_default_size(200, 200);
        window_.set_title("Files");
        window_.set_child(label_);
        auto* drag = gtk_drag_source_new();
        GFile* file = g_file_new_for_path(path.c_str());
        GdkFileList* files = gdk_file_list_new_from_array(&file, 1);
        GdkContentProvider* content = gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, files);
        gtk_drag_source_set_content(drag, content);
        gtk_drag_source_set_actions(drag, GDK_ACTION_COPY);
        g_object_unref(content);
        g_boxed_free(GDK_TYPE_FILE_LIST, files);
        g_object_unref(file);
        g_signal_connect(drag, "drag-end",
                         G_CALLBACK(+[](GtkDragSource*, GdkDrag*, gboolean, gpointer count) {
                             ++*static_cast<int*>(count);
                         }),
                         &ends);
        gtk_widget_add_controller(GTK_WIDGET(label_.gobj()), GTK_EVENT_CONTROLLER(drag));
        window_.present();
    }

    bool shown() const { return window_.get_mapped() && label_.get_width() > 0; }

    // Drags the file to `target` with the pointer, at a hand's pace, in the background: the
    // drag's exchange runs on the test's main loop. Done when `ends` counts one more.
    void dragTo(const ScreenPoint& target) {
        const auto from =
            onScreen(GTK_WIDGET(label_.gobj()), label_.get_width() / 2.0, label_.get_height() / 2.0);
        ASSERT_TRUE(from.has_value());
        auto entering = target;
        entering.x -= 10;
        // Past the drag threshold first, then over the target in small steps, as a hand moves.
        std::string steps = "xdotool mousemove " + from->forXdotool() + " sleep 0.3 mousedown 1 sleep 0.3";
        for (int step = 0; step < 5; ++step)
            steps += " mousemove_relative 4 4 sleep 0.1";
        steps += " mousemove " + entering.forXdotool() + " sleep 0.3";
        for (int step = 0; step < 5; ++step)
            steps += " mousemove_relative 2 0 sleep 0.2";
        steps += " mouseup 1 &";
        ASSERT_EQ(std::system(steps.c_str()), 0);
    }

    int ends = 0;

private:
    Gtk::Window window_;
    Gtk::Label label_;
};

TEST_F(PageEditingTest, AFileDraggedOntoAFileInputBecomesItsFile) {
    writeFile(folder / "quote.pdf", "%PDF-1.4 quote");
    FileSource source(folder / "quote.pdf");
    ASSERT_TRUE(waitFor([&] { return source.shown(); }));

    const auto input = onScreen(view(), run("middleOf('quote')"));
    ASSERT_TRUE(input.has_value());
    ASSERT_NO_FATAL_FAILURE(source.dragTo(*input));
    ASSERT_TRUE(waitFor([&] { return run("window.changes") == "1"; }, std::chrono::seconds{20}));
    EXPECT_EQ(run("const f = document.getElementById('quote').files[0]; f.name + ' ' + f.type"),
              "quote.pdf application/pdf");
    run("document.getElementById('quote').files[0].text().then(text => window.content = text); 'ok'");
    EXPECT_TRUE(waitFor([&] { return run("String(window.content)") == "%PDF-1.4 quote"; }))
        << run("String(window.content)");

    // A page's own drop zone is given the drop, but this engine gives pages no dropped files
    // (only a file input takes them), so a zone cannot take an upload this way.
    ASSERT_TRUE(waitFor([&] { return source.ends == 1; }));
    const auto zone = onScreen(view(), run("middleOf('dropZone')"));
    ASSERT_TRUE(zone.has_value());
    ASSERT_NO_FATAL_FAILURE(source.dragTo(*zone));
    EXPECT_TRUE(waitFor([&] { return run("window.drops.length") == "1"; }, std::chrono::seconds{20}));
}

} // namespace
