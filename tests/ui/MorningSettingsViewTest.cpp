// The morning settings dialog in a real window over a parent window, with real key presses, on
// fake ports whose queue and clock are virtual: the refreshes the dialog starts run only when a
// test moves that time.

#include "notifications/gtk/MorningSettingsView.h"

#include "notifications/MorningSettings.h"
#include "notifications/MorningSummary.h"
#include "support/FakePlatform.h"
#include "support/Files.h"
#include "support/WebTesting.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <giomm/settings.h>
#include <gtest/gtest.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/init.h>
#include <gtkmm/label.h>
#include <set>

using namespace std::chrono_literals;
using namespace halvio;
using namespace halvio::testing;
using halvio::notifications::gtk::MorningSettingsView;

namespace {

// One GTK start and one parent window for the whole file; every test gets fresh fakes and a
// signed-in computer.
class MorningSettingsViewTest : public PlatformTest {
protected:
    static void SetUpTestSuite() {
        g_set_prgname("halvio-ui-test");
        gtk_init();
        // GTK is started here by its C function, without a Gtk::Application, so gtkmm's own type
        // registration has to be done by hand before a widget is wrapped.
        Gtk::init_gtkmm_internals();
        parent = new Gtk::Window();
        parent->set_default_size(900, 600);
        parent->present();
    }

    void SetUp() override {
        PlatformTest::SetUp();
        storeLink("https://acme.halvio.localhost/?key=abcdefghijklmnop");
    }
    void TearDown() override {
        // The view was built on the current platform, so it goes before the base class tears its
        // part down.
        view.reset();
        PlatformTest::TearDown();
    }

    static MorningSummary& morning() { return MorningSummary::shared(); }

    // As the program's window does once the flag goes up.
    void open() {
        morning().setShowSettings(true);
        // The new view is built before the assignment destroys the one it replaces, so a test may
        // call open repeatedly.
        view = std::make_unique<MorningSettingsView>(parent, morning(), Platform::current());
        view->present();
        // Key presses go to the focused window, so a test must not send one until the dialog is
        // active; a width above zero shows that it has been laid out.
        ASSERT_TRUE(waitFor([&] { return view->is_active() && view->get_width() > 0; }));
    }
    // A real key press, to whichever window has the focus.
    static void press(const std::string& key) {
        std::vector<std::string> words{"xdotool", "key", key};
        std::vector<char*> argv;
        // The pointers lead into the strings of words, which therefore has to stay unchanged until
        // the spawn returns. The null added after them ends the list.
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        int status = -1;
        // This blocks until the tool exits, without running the main loop, so the dialog has not
        // handled the key yet when press returns. Callers wait for its effect.
        ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                 nullptr, nullptr, &status, nullptr) &&
                    status == 0)
            << "xdotool is needed";
    }

    Gtk::Button& button(const std::string& label) {
        auto* found = findButton(*view, label);
        EXPECT_NE(found, nullptr) << label;
        return *found;
    }
    // Falls back on the view itself when no label matches, since a reference must be returned; the
    // test has been marked as failed by then.
    Gtk::Widget& labelled(const std::string& text) {
        for (auto* label : findAll<Gtk::Label>(*view))
            if (std::string(label->get_text()) == text)
                return *label;
        ADD_FAILURE() << "no label " << text;
        return *view;
    }
    // The two spin buttons are told apart only by their order in the widget tree, hours first and
    // minutes second. Another one placed ahead of them would shift both; a missing one makes at()
    // throw.
    Gtk::SpinButton& hours() { return *findAll<Gtk::SpinButton>(*view).at(0); }
    Gtk::SpinButton& minutes() { return *findAll<Gtk::SpinButton>(*view).at(1); }
    Gtk::Switch& toggle() { return *findAll<Gtk::Switch>(*view).at(0); }
    Gtk::DropDown& halfOfDay() { return *findAll<Gtk::DropDown>(*view).at(0); }
    // Mapped rather than visible, because a widget whose parent is hidden can still call itself
    // visible.
    bool timePickerShown() { return hours().get_mapped(); }
    bool warningShown() { return button("Open Settings").get_mapped(); }

    // The hours at which the pending morning summaries fire.
    std::set<int> morningHours() const {
        // A set folds the requests into their distinct hours, so {8} means that every pending
        // summary fires at eight, however many there are. The preview's identifier does not start
        // with "morning-" and is left out.
        std::set<int> found;
        for (const auto& request : fakes.notifications->pending())
            if (request.identifier.starts_with("morning-"))
                found.insert(std::get<CalendarTrigger>(request.trigger).hour);
        return found;
    }
    bool previewPending() const {
        const auto ids = fakes.notifications->pendingIdentifiers();
        return std::find(ids.begin(), ids.end(), "preview-morning") != ids.end();
    }

    static inline Gtk::Window* parent = nullptr;
    std::unique_ptr<MorningSettingsView> view;
};

// The state a test starts from: whether the morning summary is on, and what the desktop says about
// notifications.
struct RowsCase {
    bool enabled;
    AuthorizationStatus status;
};

class MorningSettingsRowsTest : public MorningSettingsViewTest,
                                public ::testing::WithParamInterface<RowsCase> {};

TEST_P(MorningSettingsRowsTest, TimePickerFollowsTheSwitchAtOnceAndTheWarningEachRefresh) {
    const auto [enabled, status] = GetParam();
    const bool denied = status == AuthorizationStatus::Denied;
    fakes.defaults->setBoolean("morning.enabled", enabled);
    fakes.notifications->setStatus(status);
    open();
    EXPECT_EQ(timePickerShown(), enabled);
    EXPECT_FALSE(warningShown()) << "the warning waits for the refresh the dialog starts";
    // The refresh started by opening sits on the virtual queue until this call, which is why the
    // warning could not show before it.
    fakes.loop->runUntilIdle();
    EXPECT_EQ(warningShown(), denied);

    toggle().activate();
    // The switch may take a few frames to turn over, so the real main loop has to run. The virtual
    // queue does not, which shows that the picker follows without a refresh.
    EXPECT_TRUE(waitFor([&] { return morning().enabled() != enabled; }));
    EXPECT_EQ(timePickerShown(), !enabled);

    // Turned to the opposite status: the case that began as Authorized becomes Denied and must
    // gain the warning, the other becomes Authorized and must lose it.
    fakes.notifications->setStatus(denied ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
    EXPECT_EQ(warningShown(), denied) << "the desktop's settings count from the next refresh";
    // The refresh is a task on the virtual queue, so it finishes only when that queue is run.
    async::spawn(*fakes.loop, morning().refresh());
    fakes.loop->runUntilIdle();
    EXPECT_EQ(warningShown(), !denied);
}

INSTANTIATE_TEST_SUITE_P(, MorningSettingsRowsTest,
                         ::testing::Values(RowsCase{true, AuthorizationStatus::Authorized},
                                           RowsCase{false, AuthorizationStatus::Denied}));

TEST_F(MorningSettingsViewTest, KeepsItsWidthWithEveryRowShown) {
    // Denied brings up the warning row; the picker is there because the summary is on unless a
    // test turns it off. The assertion below confirms both.
    fakes.notifications->setStatus(AuthorizationStatus::Denied);
    open();
    fakes.loop->runUntilIdle();
    ASSERT_TRUE(warningShown() && timePickerShown());
    // The box around the hours field stands for the whole picker, whose width is limited
    // separately from the dialog's.
    auto* picker = hours().get_parent();
    EXPECT_TRUE(waitFor([&] { return picker->get_width() > 0; }));
    EXPECT_EQ(view->get_width(), MorningSettingsView::width);
    EXPECT_LE(picker->get_width(), MorningSettingsView::timePickerMaxWidth);
    EXPECT_TRUE(labelled("Time").get_mapped());
}

TEST_F(MorningSettingsViewTest, ReturnEscapeDoneAndTheCloseButtonCloseItAndLowerTheFlag) {
    // The functions look the widgets up when called, not when listed, so each acts on the dialog
    // that the loop has just opened.
    const std::vector<std::pair<std::string, std::function<void()>>> ways{
        {"Return", [] { press("Return"); }},
        {"Return on the switch",
         [&] {
             toggle().grab_focus();
             press("Return");
         }},
        {"Return on the preview button",
         [&] {
             button("Show me today's now").grab_focus();
             press("Return");
         }},
        {"keypad Enter", [] { press("KP_Enter"); }},
        {"Escape", [] { press("Escape"); }},
        {"Done", [&] { button("Done").activate(); }},
        {"the window's close button", [&] { view->close(); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        open();
        close();
        EXPECT_TRUE(waitFor([&] { return !view->get_visible(); }));
        EXPECT_FALSE(morning().showSettings());
        EXPECT_TRUE(morning().enabled()) << "the key went to the dialog, not the switch";
        // Runs whatever the key may have queued; otherwise a preview wrongly asked for would still
        // be waiting and the next check would pass regardless.
        fakes.loop->runUntilIdle();
        EXPECT_FALSE(previewPending()) << "the key went to the dialog, not the focused button";
    }
}

TEST_F(MorningSettingsViewTest, ATimeTypedAndReturnRefreshesAfterTheQuietPeriodWithTheDialogGone) {
    open();
    fakes.loop->runUntilIdle();
    ASSERT_EQ(morningHours(), std::set<int>{8}) << "the refresh the dialog starts";

    hours().grab_focus();
    // Setting the text does not yet change the spin button's value, so Return arrives while the 10
    // is typed but not taken over.
    hours().set_text("10");
    press("Return");
    ASSERT_TRUE(waitFor([&] { return !view->get_visible(); }));
    // Destroyed before the quiet period ends, so the refresh that is still due cannot depend on
    // the view.
    view.reset();
    EXPECT_EQ(morning().hourMinute(), std::make_pair(10, 0));

    // The quiet period is 700 ms: after 699 the old hour still stands, and one more millisecond
    // lets the refresh move the summaries from 8 to 10.
    fakes.loop->advance(699ms);
    EXPECT_EQ(morningHours(), std::set<int>{8});
    fakes.loop->advance(1ms);
    fakes.loop->runUntilIdle();
    EXPECT_EQ(morningHours(), std::set<int>{10});
}

TEST_F(MorningSettingsViewTest, TheMinutesStepByFiveWithTheirButtonsAndTakeAnyMinuteTyped) {
    open();
    minutes().set_value(0);
    // An increment of 0 makes the spin button use its own step, as its buttons do. Three steps
    // from 0 give 5, 10 and 15.
    minutes().spin(Gtk::SpinType::STEP_FORWARD, 0);
    minutes().spin(Gtk::SpinType::STEP_FORWARD, 0);
    minutes().spin(Gtk::SpinType::STEP_FORWARD, 0);
    EXPECT_EQ(minutes().get_value_as_int(), 15) << "a quarter hour in three clicks";
    // Four steps back from 15 give 10, 5, 0 and then 55, so the minutes wrap instead of stopping
    // at zero.
    minutes().spin(Gtk::SpinType::STEP_BACKWARD, 0);
    minutes().spin(Gtk::SpinType::STEP_BACKWARD, 0);
    minutes().spin(Gtk::SpinType::STEP_BACKWARD, 0);
    minutes().spin(Gtk::SpinType::STEP_BACKWARD, 0);
    EXPECT_EQ(minutes().get_value_as_int(), 55) << "round the clock";
    minutes().set_text("07");
    // Makes the spin button read the typed text. Seven is no multiple of five, so this also shows
    // that the step does not round typed values.
    minutes().update();
    EXPECT_EQ(minutes().get_value_as_int(), 7);
    EXPECT_EQ(morning().hourMinute().second, 7);
    hours().spin(Gtk::SpinType::STEP_FORWARD, 0);
    EXPECT_EQ(morning().hourMinute().first, 9) << "hours by one";
}

TEST_F(MorningSettingsViewTest, TheTimeIsShownAndPickedOnTheDesktopsClock) {
    auto interface = Gio::Settings::create("org.gnome.desktop.interface");
    // Compares all the fields at once. No half means the 24-hour clock, where the AM/PM list must
    // be hidden; otherwise index 0 is AM and 1 is PM.
    const auto shows = [&](int hour, int minute, std::optional<const char*> half) {
        return hours().get_value_as_int() == hour && minutes().get_value_as_int() == minute &&
               halfOfDay().get_visible() == half.has_value() &&
               (!half || halfOfDay().get_selected() == (std::string_view(*half) == "PM" ? 1u : 0u));
    };
    interface->set_string("clock-format", "12h");
    open();
    ASSERT_TRUE(waitFor([&] { return shows(8, 0, "AM"); }));
    // Only the half changes: 8 AM becomes 8 PM, stored as 20:00.
    halfOfDay().set_selected(1);
    EXPECT_EQ(morning().hourMinute(), std::make_pair(20, 0));
    // PM is still selected, so the hour 12 is stored as 12 and not as 24.
    hours().set_value(12);
    EXPECT_EQ(morning().hourMinute(), std::make_pair(12, 0)) << "noon is 12 PM";
    halfOfDay().set_selected(0);
    EXPECT_EQ(morning().hourMinute(), std::make_pair(0, 0)) << "midnight is 12 AM";
    // The hours wrap within their half: 12 AM steps to 1 AM, so the stored hour goes from 0 to 1.
    hours().spin(Gtk::SpinType::STEP_FORWARD, 0);
    EXPECT_EQ(morning().hourMinute(), std::make_pair(1, 0)) << "from 12 round to 1";

    // Changed while the dialog is open: the same time, on the other clock.
    morning().setTime(notifications::pickedTime(13, 45, fakes.loop->now(), fakes.loop->zone()));
    ASSERT_TRUE(waitFor([&] { return shows(1, 45, "PM"); }));
    interface->set_string("clock-format", "24h");
    // A change of the desktop's setting reaches the dialog through the main loop, so each switch
    // of clock is waited for.
    ASSERT_TRUE(waitFor([&] { return shows(13, 45, std::nullopt); }));
    EXPECT_EQ(morning().hourMinute(), std::make_pair(13, 45)) << "following the desktop changes no time";
    // Zero is an hour only on the 24-hour clock; back on the other one, 0:45 has to read 12:45 AM.
    hours().set_value(0);
    EXPECT_EQ(morning().hourMinute(), std::make_pair(0, 45));
    interface->set_string("clock-format", "12h");
    ASSERT_TRUE(waitFor([&] { return shows(12, 45, "AM"); }));
    EXPECT_EQ(morning().hourMinute(), std::make_pair(0, 45));
    // Drops the test's own choice, so later tests start from the default, which is expected to be
    // the 24-hour clock.
    interface->reset("clock-format");
    ASSERT_TRUE(waitFor([&] { return shows(0, 45, std::nullopt); }));
}

TEST_F(MorningSettingsViewTest, ButtonsSendAPreviewAndOpenTheDesktopsNotificationSettings) {
    // A stand-in for GNOME's settings that notes what it was asked to show.
    const auto folder = std::filesystem::path(g_get_tmp_dir()) / ("settings-" + std::to_string(getpid()));
    // The process id in the name keeps test programs running side by side out of each other's
    // folder.
    std::filesystem::create_directories(folder);
    const auto noted = folder / "opened";
    writeFile(folder / "gnome-control-center", "#!/bin/sh\necho \"$@\" > '" + noted.string() + "'\n");
    std::filesystem::permissions(folder / "gnome-control-center", std::filesystem::perms::owner_all);
    // Copied into a string, because the pointer from g_getenv may not survive the change of the
    // variable below.
    const std::string path = g_getenv("PATH");
    g_setenv("PATH", (folder.string() + ":" + path).c_str(), TRUE);
    g_setenv("XDG_CURRENT_DESKTOP", "GNOME", TRUE);

    // The Open Settings button is on screen only while notifications are denied.
    fakes.notifications->setStatus(AuthorizationStatus::Denied);
    open();
    fakes.loop->runUntilIdle();
    button("Show me today's now").activate();
    EXPECT_TRUE(waitFor([&] {
        // The click and what it queues may need both loops, so the virtual queue is run on every
        // turn of the real one.
        fakes.loop->runUntilIdle();
        return previewPending();
    }));
    button("Open Settings").activate();
    // The shell creates the file before echo fills it, so its contents are compared as well as its
    // existence.
    EXPECT_TRUE(
        waitFor([&] { return std::filesystem::exists(noted) && readFile(noted) == "notifications\n"; }));
    EXPECT_TRUE(view->get_visible()) << "neither button closes the dialog";

    // The environment belongs to the whole process, so it is put back for the tests that follow.
    g_setenv("PATH", path.c_str(), TRUE);
    g_unsetenv("XDG_CURRENT_DESKTOP");
    std::filesystem::remove_all(folder);
}

} // namespace
