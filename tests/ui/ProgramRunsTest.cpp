// The built program as the desktop runs it, in processes of its own: closed and started again it
// comes back as it was, and another local user reading its process learns no sign-in key.

#include "platform/BuildSettings.h"
#include "platform/linux/KeyFileDefaults.h"
#include "support/Files.h"
#include "support/RealLoop.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace halvio;
using namespace halvio::testing;

namespace {

constexpr auto patience = std::chrono::seconds{30};

// Asks the window manager, as a person at the desktop would, through the X display.
class Desktop {
public:
    Desktop() : display_(XOpenDisplay(nullptr)) {
        // A window listed a moment ago may be gone by the time it is asked about (the last run's
        // window, say); Xlib's default handler would end the test for that.
        XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
    }
    ~Desktop() {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    bool open() const { return display_ != nullptr; }

    // The class the window manager and the desktop's launcher know the window by.
    std::string windowClass(Window window) {
        XClassHint hint{};
        if (XGetClassHint(display_, window, &hint) == 0)
            return {};
        std::string result = hint.res_class != nullptr ? hint.res_class : "";
        XFree(hint.res_name);
        XFree(hint.res_class);
        return result;
    }

    // The shown top-level window of process `pid`; 0 while there is none.
    Window windowOf(pid_t pid) {
        const Atom pidAtom = atom("_NET_WM_PID");
        unsigned char* data = nullptr;
        unsigned long count = 0;
        if (!property(DefaultRootWindow(display_), atom("_NET_CLIENT_LIST"), XA_WINDOW, &data, &count))
            return 0;
        Window found = 0;
        const auto* windows = reinterpret_cast<const Window*>(data);
        for (unsigned long i = 0; i < count && found == 0; ++i) {
            unsigned char* owner = nullptr;
            unsigned long owners = 0;
            if (property(windows[i], pidAtom, XA_CARDINAL, &owner, &owners) && owners == 1 &&
                static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(owner)) == pid)
                found = windows[i];
            if (owner != nullptr)
                XFree(owner);
        }
        XFree(data);
        return found;
    }

    std::pair<int, int> size(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window, &attributes);
        return {attributes.width, attributes.height};
    }
    void resize(Window window, unsigned width, unsigned height) {
        XResizeWindow(display_, window, width, height);
        XFlush(display_);
    }
    bool maximized(Window window) {
        unsigned char* data = nullptr;
        unsigned long count = 0;
        if (!property(window, atom("_NET_WM_STATE"), XA_ATOM, &data, &count))
            return false;
        int found = 0;
        for (unsigned long i = 0; i < count; ++i) {
            const Atom state = reinterpret_cast<const Atom*>(data)[i];
            found += state == atom("_NET_WM_STATE_MAXIMIZED_VERT") ||
                     state == atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        }
        XFree(data);
        return found == 2;
    }
    void maximize(Window window) {
        sendToRoot(window, atom("_NET_WM_STATE"),
                   {1, static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_VERT")),
                    static_cast<long>(atom("_NET_WM_STATE_MAXIMIZED_HORZ")), 1});
    }
    // The window manager's close button: the program is asked to close the window.
    void close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom("WM_PROTOCOLS");
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

private:
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }

    bool property(Window window, Atom name, Atom type, unsigned char** data, unsigned long* count) {
        Atom actualType = 0;
        int format = 0;
        unsigned long after = 0;
        *data = nullptr;
        const int status = XGetWindowProperty(display_, window, name, 0, 1024, False, type, &actualType,
                                              &format, count, &after, data);
        return status == Success && *data != nullptr && actualType == type;
    }

    void sendToRoot(Window window, Atom message, std::initializer_list<long> values) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = message;
        event.xclient.format = 32;
        int i = 0;
        for (long value : values)
            event.xclient.data.l[i++] = value;
        XSendEvent(display_, DefaultRootWindow(display_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(display_);
    }

    Display* display_;
};

// One run of the built program.
class Program {
public:
    explicit Program(std::optional<std::string> argument = std::nullopt) : Program({}, std::move(argument)) {}
    // Started by `launcher` (such as nohup), which runs the program in its own process.
    Program(std::vector<std::string> launcher, std::optional<std::string> argument) {
        std::vector<const char*> argv;
        for (const auto& part : launcher)
            argv.push_back(part.c_str());
        argv.push_back(HALVIO_PROGRAM_PATH);
        if (argument)
            argv.push_back(argument->c_str());
        argv.push_back(nullptr);
        GError* error = nullptr;
        process_ = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_SILENCE, &error);
        if (process_ == nullptr) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        pid_ = static_cast<pid_t>(std::stoi(g_subprocess_get_identifier(process_)));
        g_subprocess_wait_async(
            process_, nullptr,
            +[](GObject*, GAsyncResult*, gpointer ended) { *static_cast<bool*>(ended) = true; }, &ended_);
    }
    ~Program() {
        if (process_ == nullptr)
            return;
        if (!ended_) {
            g_subprocess_force_exit(process_);
            iterateUntil(
                nullptr, [this] { return ended_; }, patience);
        }
        g_object_unref(process_);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    bool ended() const { return ended_; }
    void sendSignal(int number) { g_subprocess_send_signal(process_, number); }
    Window window(Desktop& desktop) {
        Window found = 0;
        iterateUntil(
            nullptr, [&] { return (found = desktop.windowOf(pid_)) != 0; }, patience);
        return found;
    }
    // Whether it ended by itself, well.
    bool endsWell() {
        if (!iterateUntil(
                nullptr, [this] { return ended_; }, patience))
            return false;
        return g_subprocess_get_if_exited(process_) && g_subprocess_get_exit_status(process_) == 0;
    }

private:
    GSubprocess* process_ = nullptr;
    pid_t pid_ = 0;
    bool ended_ = false;
};

// The window manager has changed the window; the program takes a moment more to see it, as a
// person's next step would. Generous: with the other tests running beside it on two cores, half
// a second was seen not to be enough for a maximised state to reach the program.
void settle() {
    iterateUntil(
        nullptr, [] { return false; }, std::chrono::seconds{2});
}

void press(const char* keys) {
    const std::string command = std::string("xdotool key --clearmodifiers ") + keys;
    ASSERT_EQ(std::system(command.c_str()), 0);
}

class ProgramRunsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // An unlocked keyring without a stored sign-in: the program starts on its sign-in screen.
        FILE* daemon = popen("gnome-keyring-daemon --unlock --components=secrets >/dev/null", "w");
        ASSERT_NE(daemon, nullptr);
        std::fputs("test", daemon);
        ASSERT_EQ(pclose(daemon), 0);
    }

    Desktop desktop;
};

TEST_F(ProgramRunsTest, ClosedOrQuitItComesBackAtTheSizeAndMaximisedStateItHad) {
    ASSERT_TRUE(desktop.open());
    {
        Program first;
        const Window window = first.window(desktop);
        ASSERT_NE(window, 0u);
        desktop.resize(window, 1000, 700);
        ASSERT_TRUE(iterateUntil(
            nullptr,
            [&] {
                return desktop.size(window) == std::pair{1000, 700};
            },
            patience));
        settle();
        desktop.close(window);
        ASSERT_TRUE(first.endsWell());
    }
    {
        Program second;
        const Window window = second.window(desktop);
        ASSERT_NE(window, 0u);
        EXPECT_EQ(desktop.size(window), (std::pair{1000, 700}));
        desktop.maximize(window);
        ASSERT_TRUE(iterateUntil(
            nullptr, [&] { return desktop.maximized(window); }, patience));
        // The program keeps the state as it learns of it; on a busy machine that can come well
        // after the window manager's change.
        ASSERT_TRUE(iterateUntil(
            nullptr,
            [] { return KeyFileDefaults().boolean("window.maximized") == std::optional<bool>(true); },
            patience));
        press("ctrl+q");
        ASSERT_TRUE(second.endsWell());
    }
    {
        // Quitting kept what it had (the window manager may take its time to maximise the next
        // start's window: the state kept is what decides it).
        KeyFileDefaults kept;
        EXPECT_EQ(kept.boolean("window.maximized"), std::optional<bool>(true));
        Program third;
        const Window window = third.window(desktop);
        ASSERT_NE(window, 0u);
        iterateUntil(
            nullptr, [&] { return desktop.maximized(window); }, std::chrono::seconds{5});
        KeyFileDefaults settings;
        EXPECT_EQ(settings.integer("window.width"), 1000) << "the size to come back to from maximised";
        EXPECT_EQ(settings.integer("window.height"), 700);
        press("ctrl+q");
        EXPECT_TRUE(third.endsWell());
    }
}

TEST_F(ProgramRunsTest, EndedByTheSessionOrFromItsTerminalItQuitsAsQuitDoes) {
    ASSERT_TRUE(desktop.open());
    const struct {
        int number;
        int width;
    } endings[] = {{SIGTERM, 1040}, {SIGINT, 1080}, {SIGHUP, 1120}};
    // A window that comes back maximised is not resized.
    KeyFileDefaults().setBoolean("window.maximized", false);
    for (const auto& ending : endings) {
        SCOPED_TRACE(strsignal(ending.number));
        Program program;
        const Window window = program.window(desktop);
        ASSERT_NE(window, 0u);
        desktop.resize(window, ending.width, 720);
        ASSERT_TRUE(iterateUntil(
            nullptr,
            [&] {
                return desktop.size(window) == std::pair{ending.width, 720};
            },
            patience));
        settle();
        program.sendSignal(ending.number);
        ASSERT_TRUE(program.endsWell());
        EXPECT_EQ(KeyFileDefaults().integer("window.width"), ending.width) << "the window's state was kept";
    }

    // Started with `nohup`, a closed terminal leaves it running.
    Program kept({"nohup"}, std::nullopt);
    ASSERT_NE(kept.window(desktop), 0u);
    kept.sendSignal(SIGHUP);
    settle();
    EXPECT_FALSE(kept.ended());
    kept.sendSignal(SIGTERM);
    EXPECT_TRUE(kept.endsWell());
}

TEST_F(ProgramRunsTest, ItsSignInScreenStartsWithoutTheWebEngine) {
    ASSERT_TRUE(desktop.open());
    Program program;
    ASSERT_NE(program.window(desktop), 0u);
    const auto maps = readFile("/proc/" + std::to_string(program.pid()) + "/maps");
    ASSERT_NE(maps.find("libgtk-4.so"), std::string::npos) << "the maps of the program's process";
    EXPECT_EQ(maps.find("libwebkitgtk-6.0.so"), std::string::npos);
    EXPECT_EQ(maps.find("libhalvio-web-engine.so"), std::string::npos);
}

TEST_F(ProgramRunsTest, ASignInLinkOnTheCommandLineIsNotLeftInTheProcessArguments) {
    ASSERT_TRUE(desktop.open());
    const std::string key = "zyxwvutsrqponmlkjihgfedc";
    Program program("halvio://signin?link=https%3A%2F%2Fbeta." + std::string(build::serviceDomain) +
                    "%2F%3Fkey%3D" + key);
    const Window window = program.window(desktop);
    ASSERT_NE(window, 0u) << "the program read its arguments and started";
    const auto arguments = readFile("/proc/" + std::to_string(program.pid()) + "/cmdline");
    EXPECT_EQ(arguments.find(key), std::string::npos);
    EXPECT_EQ(arguments.find("halvio://"), std::string::npos);
    EXPECT_EQ(arguments.substr(0, std::string_view(HALVIO_PROGRAM_PATH).size()), HALVIO_PROGRAM_PATH);

    // The desktop entry names the class of the window, so launcher and window are one on the dock.
    GKeyFile* entry = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_file(entry, HALVIO_DESKTOP_FILE, G_KEY_FILE_NONE, nullptr));
    gchar* startupClass = g_key_file_get_string(entry, "Desktop Entry", "StartupWMClass", nullptr);
    EXPECT_EQ(desktop.windowClass(window), startupClass != nullptr ? startupClass : "");
    g_free(startupClass);
    g_key_file_free(entry);
}

} // namespace
