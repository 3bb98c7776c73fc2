// The sign-in screen in a real window: its look on screenshots, focus and keys driven through the
// X server, and what a screen reader reads over AT-SPI. The service is scripted on virtual time.

#include "signin/gtk/SignInView.h"

#include "platform/BuildSettings.h"
#include "session/Session.h"
#include "support/FakePlatform.h"
#include "support/WebTesting.h"

#include <adwaita.h>
#include <algorithm>
#include <gdk/x11/gdkx.h>
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>
#include <sstream>
#include <stdexcept>

using namespace std::chrono_literals;
using namespace halvio;
using namespace halvio::testing;
using halvio::signin::gtk::SignInView;
using ::testing::ElementsAre;
using Step = SignInFlow::Step;

namespace {

struct Rgb {
    int r, g, b;
};
constexpr Rgb navy{11, 20, 48};
constexpr Rgb navy2{21, 42, 92};
constexpr Rgb gold{242, 182, 50};
constexpr Rgb mist{201, 210, 230};
constexpr Rgb errorColour{255, 209, 209};

std::ostream& operator<<(std::ostream& out, Rgb c) {
    return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

::testing::AssertionResult near(Rgb actual, Rgb expected, int tolerance = 2) {
    // The tolerance holds for each channel separately. With the default of 2, rgb(13, 20, 48)
    // passes as navy and rgb(14, 20, 48) does not.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// `top` drawn at `opacity` over `under`.
Rgb over(Rgb top, double opacity, Rgb under) {
    // Gold at 0.6 over navy gives red 242 * 0.6 + 11 * 0.4 = 149.6, rounded to 150, and in all
    // rgb(150, 117, 49).
    auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a * opacity + b * (1 - opacity))); };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b)};
}

// A widget as GTK renders it, read back pixel by pixel.
class Screenshot {
public:
    // Renders the widget off screen with the renderer of the window it sits in. The widget must
    // therefore be in a realized window and already laid out, because its current width and height
    // fix the size of the picture.
    explicit Screenshot(Gtk::Widget& widget) : width_(widget.get_width()), height_(widget.get_height()) {
        GdkPaintable* paintable = gtk_widget_paintable_new(widget.gobj());
        GtkSnapshot* snapshot = gtk_snapshot_new();
        gdk_paintable_snapshot(paintable, snapshot, width_, height_);
        // This call consumes the snapshot, so the snapshot has no unref of its own below; the node
        // it returns is owned here and is released at the end.
        GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
        GskRenderer* renderer = gtk_native_get_renderer(gtk_widget_get_native(widget.gobj()));
        const graphene_rect_t area =
            GRAPHENE_RECT_INIT(0, 0, static_cast<float>(width_), static_cast<float>(height_));
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &area);
        // Four bytes a pixel and no padding between rows, the stride passed to the download and
        // the layout at() relies on. A view of 1280 by 840 takes 4,300,800 bytes.
        pixels_.resize(static_cast<std::size_t>(width_ * height_ * 4));
        gdk_texture_download(texture, pixels_.data(), static_cast<gsize>(width_ * 4));
        // For a person to look at: HALVIO_SCREENSHOTS names a folder to keep them in.
        if (const char* folder = g_getenv("HALVIO_SCREENSHOTS")) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string path =
                std::string(folder) + "/" + test->name() + "-" + std::to_string(++taken) + ".png";
            gdk_texture_save_to_png(texture, path.c_str());
        }
        g_object_unref(texture);
        gsk_render_node_unref(node);
        g_object_unref(paintable);
    }

    // Bytes are B, G, R, A; every pixel here is opaque.
    Rgb at(int x, int y) const {
        // A coordinate outside the picture would read a neighbouring row or memory past the
        // buffer; the exception fails the test instead.
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            throw std::out_of_range("outside the screenshot");
        // In a picture 1280 wide, x 4 and y 839 start at byte (839 * 1280 + 4) * 4 = 4,295,696.
        const auto* p = &pixels_[static_cast<std::size_t>((y * width_ + x) * 4)];
        return {p[2], p[1], p[0]};
    }
    // The first and last x in row `y` whose pixel is near `colour`.
    std::pair<int, int> span(int y, Rgb colour, int tolerance = 2) const {
        // Both stay -1 when no pixel matches. Otherwise they are the outermost matches, and pixels
        // of another colour between them, such as text in a white box, make no difference.
        int first = -1;
        int last = -1;
        for (int x = 0; x < width_; ++x) {
            if (near(at(x, y), colour, tolerance)) {
                first = first < 0 ? x : first;
                last = x;
            }
        }
        return {first, last};
    }
    // The brightest pixel inside `area`: where text of that colour is fully inked.
    Rgb brightest(const graphene_rect_t& area) const {
        // Brightness is the sum of the three channels. Glyph edges are blended with what lies
        // behind them, so for light text on a dark background the brightest pixel comes closest to
        // the text's own colour. An area without pixels gives black.
        Rgb best{0, 0, 0};
        for (int y = static_cast<int>(area.origin.y); y < static_cast<int>(area.origin.y + area.size.height);
             ++y)
            for (int x = static_cast<int>(area.origin.x);
                 x < static_cast<int>(area.origin.x + area.size.width); ++x) {
                const Rgb c = at(x, y);
                if (c.r + c.g + c.b > best.r + best.g + best.b)
                    best = c;
            }
        return best;
    }

private:
    // Shared by every screenshot in the process, so two pictures taken in one test get different
    // file names.
    static inline int taken = 0;
    int width_;
    int height_;
    std::vector<guchar> pixels_;
};

// Runs a program to its end while the main loop keeps serving this process (AT-SPI calls back into
// it); its standard output.
std::string runProgram(const std::vector<std::string>& argv) {
    std::vector<const char*> args;
    for (const auto& a : argv)
        args.push_back(a.c_str());
    // The array ends with a null pointer, and its other entries borrow the strings in `argv`,
    // which outlive the call.
    args.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(args.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (process == nullptr) {
        std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(message);
    }
    // Lives on this function's stack while the callback holds a pointer to it, so the function
    // must not return before `done` is set.
    struct Outcome {
        bool done = false;
        std::string out;
    } outcome;
    g_subprocess_communicate_utf8_async(
        process, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto* o = static_cast<Outcome*>(data);
            char* out = nullptr;
            // On failure the output stays empty, but `done` is still set, so the wait below ends
            // either way. The text returned is owned here and freed.
            if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, nullptr, nullptr) &&
                out != nullptr)
                o->out = out;
            g_free(out);
            o->done = true;
        },
        &outcome);
    if (!waitFor([&] { return outcome.done; }, 60s)) {
        // Killing the program ends its output, which lets the pending callback run; the second
        // wait gives it the chance to do so while `outcome` still exists.
        g_subprocess_force_exit(process);
        waitFor([&] { return outcome.done; });
    }
    g_object_unref(process);
    return outcome.out;
}

// Lists what a screen reader finds in this process (GTK publishes only the widgets on show): each
// input with the names of the elements that label it, and each button with its name.
constexpr const char* readScreen = R"(
import sys, time, pyatspi
pid = int(sys.argv[1])
def ours():
    return [a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.get_process_id() == pid]
for attempt in range(100):
    if ours():
        break
    time.sleep(0.1)
def walk(node):
    for child in node:
        if child is None:
            continue
        role = child.getRole()
        if role in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT):
            labels = [r.getTarget(i).name for r in child.getRelationSet()
                      if r.getRelationType() == pyatspi.RELATION_LABELLED_BY for i in range(r.getNTargets())]
            print('input', child.name, '<-', ', '.join(labels), sep='|')
        elif role == pyatspi.ROLE_PUSH_BUTTON:
            print('button', child.name, sep='|')
        walk(child)
walk(ours()[0])
)";

// Two clocks are at work here. The window, its frames and the X server run in real time, while the
// flow's requests and replies run on the virtual time of `fakes.loop`. A test opens the view,
// gives input, then calls settle() for what changes on screen alone, or deliver() when a reply has
// to arrive first.
class SignInViewTest : public PlatformTest {
protected:
    // There is no Gtk::Application in this suite to start the toolkit, so it is done by hand: GTK,
    // then Adwaita, then gtkmm's wrappers, all before the first widget is made.
    static void SetUpTestSuite() {
        g_set_prgname("halvio-signin-test");
        gtk_init();
        // The program's look is drawn over Adwaita's.
        adw_init();
        Gtk::init_gtkmm_internals();
    }

    void TearDown() override {
        // The view was built on the current platform, so it goes before the base class takes its
        // fakes down.
        window.reset();
        PlatformTest::TearDown();
    }

    // The window owns the managed view, so `view` is valid only as long as `window` is. The wait
    // asks for an active window because xdotool's keys go to whichever window has the focus, and
    // for the exact size because tests compare pixel positions.
    void open(int width = 1280, int height = 840) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        view = Gtk::make_managed<SignInView>(Platform::current());
        window->set_child(*view);
        window->present();
        ASSERT_TRUE(waitFor([&] {
            return window->is_active() && view->get_width() == width && view->get_height() == height;
        }));
        settle();
    }

    // Lets GTK lay out and draw what changed: two frames.
    void settle() {
        // A tick callback runs before the layout and painting of its own frame, so the second tick
        // shows that the first frame has been completed.
        int frames = 0;
        const auto id = window->add_tick_callback([&](const Glib::RefPtr<Gdk::FrameClock>&) {
            ++frames;
            return true;
        });
        waitFor([&] { return frames >= 2; });
        // The callback refers to the local `frames` and must be gone before this function returns.
        window->remove_tick_callback(id);
    }
    // Answers what the flow has sent, on virtual time, and draws the outcome.
    void deliver() {
        // The virtual loop goes first, so that the frames drawn afterwards show its result. A
        // reply held back by a latency is still on its way after this; the busy tests depend on
        // that.
        fakes.loop->runUntilIdle();
        settle();
    }

    SignInFlow& flow() { return view->flow(); }
    // Goes from the visible label to the input it is the mnemonic for, so a label tied to no entry
    // is not accepted. Unmapped labels are skipped, which keeps widgets that are not on show out
    // of the search.
    Gtk::Entry& input(const std::string& label) {
        for (auto* candidate : findAll<Gtk::Label>(*view)) {
            if (candidate->get_mapped() && candidate->get_text().raw() == label) {
                if (auto* entry = dynamic_cast<Gtk::Entry*>(candidate->get_mnemonic_widget()))
                    return *entry;
            }
        }
        throw std::runtime_error("no input labelled " + label);
    }
    Gtk::Label& label(const std::string& text) {
        for (auto* candidate : findAll<Gtk::Label>(*view)) {
            if (candidate->get_mapped() && candidate->get_text().raw() == text)
                return *candidate;
        }
        throw std::runtime_error("no text " + text);
    }
    // Found by its style class, since its text differs from step to step and changes again while a
    // request is out.
    Gtk::Button& mainButton() {
        for (auto* button : findAll<Gtk::Button>(*view)) {
            if (button->get_mapped() && button->has_css_class("signin-main"))
                return *button;
        }
        throw std::runtime_error("no main button");
    }
    Gtk::Button& link(const std::string& title) {
        for (auto* button : findAll<Gtk::Button>(*view)) {
            if (button->get_mapped() && button->get_label().raw() == title)
                return *button;
        }
        throw std::runtime_error("no link " + title);
    }
    bool focused(Gtk::Widget& widget) {
        auto* focus = window->get_focus();
        // An entry in GTK 4 passes the focus to a text widget inside it, so a focused descendant
        // counts too.
        return focus != nullptr && (focus == &widget || focus->is_ancestor(widget));
    }
    // Given in the view's coordinates, which are also those of a Screenshot of the view, so the
    // numbers can be used directly as pixel positions.
    graphene_rect_t bounds(Gtk::Widget& widget) {
        graphene_rect_t rect;
        EXPECT_TRUE(gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(view->gobj()), &rect));
        return rect;
    }

    // Input through the X server, as a person gives it.
    void xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        runProgram(args);
    }
    void click(Gtk::Widget& widget) {
        graphene_rect_t rect;
        ASSERT_TRUE(gtk_widget_compute_bounds(widget.gobj(), GTK_WIDGET(window->gobj()), &rect));
        double dx = 0;
        double dy = 0;
        // The widget's position is relative to the window widget, while the X window may begin
        // further out, for example at a shadow. With an offset of 26, a widget at x 410 that is
        // 460 wide is clicked at 26 + 410 + 230 = 666.
        gtk_native_get_surface_transform(GTK_NATIVE(window->gobj()), &dx, &dy);
        const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window->gobj())));
        xdotool({"mousemove", "--window", std::to_string(xid),
                 std::to_string(static_cast<int>(dx + rect.origin.x + rect.size.width / 2)),
                 std::to_string(static_cast<int>(dy + rect.origin.y + rect.size.height / 2)), "click", "1"});
        settle();
    }
    void key(const std::string& name) {
        xdotool({"key", name});
        settle();
    }
    // Types into the focused input one key at a time, each shown before the next.
    void type(const std::string& text) {
        for (char c : text) {
            // Taken before the key is sent, because the key may move the focus; the change is then
            // looked for in the widget that was typed into. Something editable must have the
            // focus: with no focus at all the wait fails the test.
            auto* before = window->get_focus();
            const std::string was =
                before != nullptr ? gtk_editable_get_text(GTK_EDITABLE(before->gobj())) : "";
            xdotool({"type", std::string(1, c)});
            ASSERT_TRUE(waitFor([&] {
                // Asks for any change rather than the character appended, as the view may regroup
                // the text: six digits are shown as "123 456".
                return before != nullptr && gtk_editable_get_text(GTK_EDITABLE(before->gobj())) != was;
            })) << c;
            settle();
        }
    }
    std::vector<std::string> actions() const {
        std::vector<std::string> sent;
        for (const auto& s : fakes.http->sent())
            sent.push_back(s.request.url.substr(s.request.url.rfind('/') + 1));
        return sent;
    }
    std::vector<std::string> screenReader() {
        // The script finds this process by its id over the accessibility bus. GTK answers from
        // this process's main loop, which runProgram() keeps running meanwhile.
        std::istringstream out(runProgram({"/usr/bin/python3", "-c", readScreen, std::to_string(getpid())}));
        std::vector<std::string> lines;
        for (std::string line; std::getline(out, line);)
            lines.push_back(line);
        return lines;
    }

    std::unique_ptr<Gtk::Window> window;
    SignInView* view = nullptr;
};

TEST_F(SignInViewTest, DrawsTheGradientTheGoldButtonAndTheNoteColours) {
    open();
    const auto button = bounds(mainButton());
    const int buttonY = static_cast<int>(button.origin.y + button.size.height / 2);
    // Eight pixels inside the left edge, clear of the centred text. With the button at x 410 this
    // is 418, and fillX - 40 is 378, on the background beside it.
    const int fillX = static_cast<int>(button.origin.x) + 8;

    Screenshot empty(*view);
    EXPECT_TRUE(near(empty.at(4, 0), navy));
    EXPECT_TRUE(near(empty.at(4, 839), navy2));
    // Disabled until the address reads as one: the gold at 60 % over the background beside it.
    EXPECT_FALSE(mainButton().is_sensitive());
    // The background is a vertical gradient, so the colour beneath the half-transparent button is
    // read from the same row.
    EXPECT_TRUE(near(empty.at(fillX, buttonY), over(gold, 0.6, empty.at(fillX - 40, buttonY))));

    Session::shared().setMessage("You were signed out.");
    settle();
    // Thin strokes may not reach the full text colour in any pixel, hence the wider tolerance of
    // 6.
    EXPECT_TRUE(near(Screenshot(*view).brightest(bounds(label("You were signed out."))), mist, 6));

    type("ann@acme.co");
    // The note has pushed the button down, so its row is measured again; the column has not moved
    // sideways and `fillX` still holds.
    const auto moved = bounds(mainButton());
    const int movedY = static_cast<int>(moved.origin.y + moved.size.height / 2);
    EXPECT_TRUE(near(Screenshot(*view).at(fillX, movedY), gold));

    // The reply is set before Return is pressed, so it is ready when the flow sends its request.
    fakes.http->replyJson(200, R"({"ok":false,"error":"We couldn't send a code."})");
    key("Return");
    deliver();
    EXPECT_TRUE(near(Screenshot(*view).brightest(bounds(label("We couldn't send a code."))), errorColour, 6));
}

TEST_F(SignInViewTest, TextGrowsWithTheDesktopsTextScaling) {
    open();
    // Measured with no width limit (-1), so the height depends on the font and the one line break
    // in the text, not on wrapping.
    const auto height = [&] {
        int minimum = 0, natural = 0, baseline = 0, unused = 0;
        label("Your business,\nout of your head.")
            .measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, baseline, unused);
        return natural;
    };
    auto settings = Gtk::Settings::get_default();
    // The setting belongs to the whole process, so it is put back below for the tests that follow.
    // GTK counts it in 1024ths of a dot per inch: 96 becomes 98304, and one and a half times that
    // is 147456.
    const int dpi = settings->property_gtk_xft_dpi();
    const int plain = height();
    // Large Text: the desktop's text-scaling factor of 1.5 reaches GTK as a larger font resolution.
    settings->property_gtk_xft_dpi() = dpi * 3 / 2;
    settle();
    const int large = height();
    settings->property_gtk_xft_dpi() = dpi;
    settle();
    // A tenth of the plain height is allowed for rounding: from 80, anything between 112 and 128
    // passes.
    EXPECT_NEAR(large, plain * 1.5, plain * 0.1) << plain << " at the default factor";
    EXPECT_EQ(height(), plain);
}

TEST_F(SignInViewTest, TheColumnIsAtMost460WideCentredAndScrollsWhenShort) {
    struct Case {
        int width;
        int height;
        int left;
        int columnWidth;
    };
    // At 1280 the column has its full 460, leaving (1280 - 460) / 2 = 410 on the left. At 500 it
    // keeps 32 on each side, leaving 436. The third case has the same width and too little height.
    for (const auto& c : {Case{1280, 840, 410, 460}, Case{500, 840, 32, 436}, Case{1280, 300, 410, 460}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        open(c.width, c.height);
        const auto headline = bounds(label("Your business,\nout of your head."));
        EXPECT_EQ(headline.origin.x, c.left);
        const auto button = bounds(mainButton());
        EXPECT_EQ(button.origin.x, c.left);
        EXPECT_EQ(button.size.width, c.columnWidth);
        EXPECT_GE(button.size.height, 52);
        auto adjustment = findAll<Gtk::ScrolledWindow>(*view).front()->get_vadjustment();
        const bool scrolls = adjustment->get_upper() > adjustment->get_page_size();
        // The column must scroll exactly when the button's bottom edge plus 48 exceeds the height.
        // At a height of 300, a bottom edge of 252 would still fit and 253 would not.
        EXPECT_EQ(scrolls, button.origin.y + button.size.height + 48 > c.height);
        // In a short window the input's middle row may lie below the picture, where at() throws,
        // so the pixels are checked only when everything fits.
        if (!scrolls) {
            const auto box = bounds(input("Your email"));
            const auto [first, last] = Screenshot(*view).span(
                static_cast<int>(box.origin.y + box.size.height / 2), {255, 255, 255}, 0);
            // With exact white and no tolerance, the outermost matches are the input's own edges:
            // 410 to 869 makes 460 pixels, both ends counted.
            EXPECT_EQ(first, c.left);
            EXPECT_EQ(last - first + 1, c.columnWidth);
        }
        // Closed before the next case opens its window, so the two do not compete for the focus;
        // `view` points to nothing valid until then.
        window.reset();
    }
}

TEST_F(SignInViewTest, TheNoteLineTakesNoSpaceUntilThereIsANote) {
    open();
    auto bottom = [](const graphene_rect_t& r) { return r.origin.y + r.size.height; };
    const auto box = bounds(input("Your email"));
    // One gap of 16 here, against a gap on either side of the note further down: the hidden line
    // must give up its spacing as well as its height.
    EXPECT_EQ(bounds(mainButton()).origin.y, bottom(box) + 16);

    const std::string reason = "You were signed out because this Mac's sign-in link stopped working. Sign in "
                               "again with a new code or your private link.";
    Session::shared().setMessage(reason);
    settle();
    const auto note = bounds(label(reason));
    EXPECT_EQ(note.origin.y, bottom(box) + 16);
    EXPECT_EQ(bounds(mainButton()).origin.y, bottom(note) + 16);
    EXPECT_GT(note.size.height, 2 * 15); // wrapped within the column
}

TEST_F(SignInViewTest, FocusGoesToEachStepsInputAsItComesOnScreen) {
    open();
    EXPECT_TRUE(focused(input("Your email")));
    // Picks the reply by address, as this test sends several requests. The answer to "verify"
    // reports a new account, which is what leads to the setup step.
    fakes.http->setHandler([](const HttpRequest& request) -> HttpResult {
        if (request.url.ends_with("/verify"))
            return HttpResponse{200, {}, R"({"ok":true,"newAccount":true,"setupToken":"t"})"};
        return HttpResponse{200, {}, R"({"ok":true})"};
    });
    type("ann@acme.co");
    key("Return");
    deliver();
    ASSERT_EQ(flow().step(), Step::Code);
    EXPECT_TRUE(focused(input("6-digit code")));

    // Past the disabled button to the first link; a new code leaves the focus there.
    key("Tab");
    ASSERT_TRUE(focused(link("Send a new code")));
    key("space");
    deliver();
    EXPECT_THAT(actions(), ElementsAre("code", "code"));
    EXPECT_TRUE(focused(link("Send a new code")));

    click(link("Different email"));
    EXPECT_TRUE(focused(input("Your email")));
    click(link("Have a sign-in link instead?"));
    EXPECT_TRUE(focused(input("Your sign-in link")));
    click(link("Use an email code instead"));
    // The address is not typed again: the flow has kept it through the change of steps, so Return
    // alone sends a code.
    key("Return");
    deliver();
    // The sixth digit submits the code by itself, so no Return follows.
    type("123456");
    deliver();
    ASSERT_EQ(flow().step(), Step::Setup);
    EXPECT_TRUE(focused(input("Business name")));
}

TEST_F(SignInViewTest, ReturnRunsTheStepsAction) {
    open();
    type("a@b.c");
    key("Return");
    deliver();
    EXPECT_TRUE(actions().empty());
    type("o");
    fakes.http->replyJson(200, R"({"ok":true})");
    key("Return");
    deliver();
    ASSERT_EQ(flow().step(), Step::Code);

    // Six digits typed while a new code is on its way are not checked; Return checks them after.
    fakes.http->setLatency(1min);
    fakes.http->replyJson(200, R"({"ok":false,"error":"Slow down."})");
    click(link("Send a new code"));
    deliver();
    ASSERT_TRUE(flow().busy());
    type("123456");
    EXPECT_EQ(input("6-digit code").get_text().raw(), "123 456");
    // The late reply arrives now. The list of requests must not grow, which shows that the waiting
    // digits were not sent off once the flow became free.
    fakes.loop->advance(1min);
    settle();
    EXPECT_THAT(actions(), ElementsAre("code", "code"));
    fakes.http->setLatency(0s);
    key("Return");
    deliver();
    EXPECT_THAT(actions(), ElementsAre("code", "code", "verify"));
    // The space in "123 456" is for display; the request carries the bare digits.
    EXPECT_EQ(nlohmann::json::parse(fakes.http->sent().back().request.body)["code"], "123456");

    flow().differentEmail();
    flow().haveLinkInstead();
    // The flow was moved directly, so the view needs its frames to show the link input and focus
    // it before typing starts.
    settle();
    type("https://acme." + std::string(build::serviceDomain) + "/?key=abcdefghijklmnop");
    key("Return");
    // There is no deliver() in between: a sign-in link is accepted without the virtual loop having
    // to run.
    EXPECT_TRUE(Session::shared().appURL());
}

TEST_F(SignInViewTest, WhileBusyTheButtonWaitsButInputsAndLinksWork) {
    open();
    type("ann@acme.co");
    fakes.http->setLatency(1min);
    fakes.http->replyJson(200, R"({"ok":true})");
    click(mainButton());
    deliver();
    ASSERT_THAT(actions(), ElementsAre("code"));

    auto& button = mainButton();
    EXPECT_FALSE(button.is_sensitive());
    const auto spinners = findAll<Gtk::Spinner>(button);
    ASSERT_EQ(spinners.size(), 1u);
    EXPECT_TRUE(spinners.front()->get_mapped() && spinners.front()->get_spinning());
    const auto labels = findAll<Gtk::Label>(button);
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](auto* l) { return l->get_text() == "One moment\u2026"; }));
    Screenshot busy(*view);
    const auto box = bounds(button);
    const int y = static_cast<int>(box.origin.y + box.size.height / 2);
    const int x = static_cast<int>(box.origin.x) + 8;
    // The look of the disabled button again, sampled at the same kind of points as for the empty
    // form: 60 % gold over the background of that row.
    EXPECT_TRUE(near(busy.at(x, y), over(gold, 0.6, busy.at(x - 40, y))));

    click(button);
    deliver();
    // Still a single request, so the click on the waiting button had no effect.
    EXPECT_THAT(actions(), ElementsAre("code"));

    type("m");
    // The letter lands at the end of the address, so the input still has the focus and its cursor
    // after the clicks on the button. The flow takes the new address although the earlier request
    // is unanswered.
    EXPECT_EQ(input("Your email").get_text().raw(), "ann@acme.com");
    EXPECT_EQ(flow().email(), "ann@acme.com");
    click(link("Have a sign-in link instead?"));
    EXPECT_EQ(flow().step(), Step::Link);
}

TEST_F(SignInViewTest, AScreenReaderFindsEachInputByItsLabelAndEachButtonByItsText) {
    open();
    // ElementsAre wants these lines and no others, in this order, so an input or button of another
    // step would fail it. The name before the arrow is the input's own; those after it come from
    // its labels.
    EXPECT_THAT(screenReader(), ElementsAre("input|Your email|<-|Your email", "button|Continue",
                                            "button|Have a sign-in link instead?"));
    // The same reply serves both requests: the one for a code needs its "ok", and the check of the
    // code goes on to setup by the other two fields.
    fakes.http->setHandler([](const HttpRequest&) -> HttpResult {
        return HttpResponse{200, {}, R"({"ok":true,"newAccount":true,"setupToken":"t"})"};
    });
    flow().setEmail("ann@acme.co");
    flow().sendCode();
    deliver();
    EXPECT_THAT(screenReader(), ElementsAre("input|6-digit code|<-|6-digit code", "button|Continue",
                                            "button|Send a new code", "button|Different email"));
    // Six digits set on the flow are submitted at once, as when typed, so deliver() alone leads to
    // the setup step.
    flow().setCode("123456");
    deliver();
    EXPECT_THAT(screenReader(),
                ElementsAre("input|Business name|<-|Business name", "input|Your name|<-|Your name",
                            "input|Business phone (optional)|<-|Business phone (optional)",
                            "input|Town (optional)|<-|Town (optional)", "button|Set up my business",
                            "button|Use a different email"));
    flow().useDifferentEmail();
    flow().haveLinkInstead();
    settle();
    EXPECT_THAT(screenReader(), ElementsAre("input|Your sign-in link|<-|Your sign-in link", "button|Sign in",
                                            "button|Use an email code instead"));
}

} // namespace
