// The program's dialogs in a window of its application: once answered they leave nothing behind,
// neither their window nor the C++ wrapper the application makes for each window it gains.

#include "app/gtk/ConfirmationDialog.h"
#include "support/RealLoop.h"
#include "support/WebTesting.h"
#include "web/gtk/ScriptDialogWindow.h"

#include <gtest/gtest.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>
#include <memory>

using namespace halvio;
using namespace halvio::testing;

namespace {

// Checks that a dialog is really gone by two separate signs: a destroy callback on its C++ wrapper
// and a weak reference on the GObject beneath it. A test shows a dialog over the parent window,
// hooks both signs up through watch, answers or closes it, then runs the main loop in bothGone
// until both flags are set. The flags belong to the fixture and watch resets them, so one dialog
// must be gone before the next is watched.
class DialogWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        application = Gtk::Application::create("com.halvio.Desktop.DialogWindowsTest");
        // Registering starts the application, which starts GTK.
        ASSERT_TRUE(application->register_application());
    }
    static void TearDownTestSuite() { application.reset(); }

    void SetUp() override {
        parent = std::make_unique<Gtk::Window>();
        // Connected before the parent is added, so the handler runs for the parent too and has to
        // tell it apart from a dialog.
        added = application->signal_window_added().connect([this](Gtk::Window* window) {
            if (window != parent.get())
                dialog = window;
        });
        application->add_window(*parent);
        parent->present();
    }
    void TearDown() override {
        // The handler captures this fixture while the application outlives it, so the connection
        // must not stay.
        added.disconnect();
        parent.reset();
    }

    // Shows a page's dialog and watches both halves of it go.
    void show(const web::ScriptDialogLayout& layout) {
        // Cleared so that a pointer left by the previous dialog cannot satisfy the assertion
        // below.
        dialog = nullptr;
        answered = false;
        web::gtk::ScriptDialogWindow::show(parent.get(), layout,
                                           [this](auto, auto, auto) { answered = true; });
        ASSERT_NE(dialog, nullptr) << "the dialog is one of the application's windows";
        watch(*dialog);
    }

    void watch(Gtk::Window& window) {
        wrapperGone.set = false;
        windowGone = false;
        window.add_destroy_notify_callback(
            &wrapperGone, +[](sigc::notifiable* flag) { static_cast<Flag*>(flag)->set = true; });
        // A weak reference does not keep the window alive; its callback runs when the window is
        // disposed of.
        g_object_weak_ref(
            G_OBJECT(window.gobj()), +[](gpointer gone, GObject*) { *static_cast<bool*>(gone) = true; },
            &windowGone);
    }

    bool bothGone() {
        return iterateUntil(
            nullptr, [this] { return wrapperGone.set && windowGone; }, std::chrono::seconds{10});
    }

    static inline Glib::RefPtr<Gtk::Application> application;
    sigc::connection added;
    std::unique_ptr<Gtk::Window> parent;
    // Borrowed, and dangling once the dialog has gone: use it only between show and bothGone.
    Gtk::Window* dialog = nullptr;
    bool answered = false;
    // Derives from sigc::notifiable because the destroy callback is handed its data as a pointer
    // to that type.
    struct Flag : sigc::notifiable {
        bool set = false;
    } wrapperGone;
    bool windowGone = false;
};

TEST_F(DialogWindowsTest, AnsweredOrClosedItLeavesNothingBehind) {
    // A failed assertion inside show returns only from show, so this wrapper stops the test before
    // it uses a null dialog.
    ASSERT_NO_FATAL_FAILURE(show({"Delete the job?", {"OK", "Cancel"}, std::nullopt, false}));
    clickNow(findButton(*dialog, "OK"));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(bothGone()) << "answered: wrapper gone " << wrapperGone.set << ", window gone " << windowGone;

    ASSERT_NO_FATAL_FAILURE(show({"Your name?", {"OK", "Cancel"}, std::string("Sam"), true}));
    dialog->close();
    // Closing is given time to report its answer, whereas the click above must have answered by
    // the time it returns.
    EXPECT_TRUE(iterateUntil(
        nullptr, [this] { return answered; }, std::chrono::seconds{10}));
    EXPECT_TRUE(bothGone()) << "closed: wrapper gone " << wrapperGone.set << ", window gone " << windowGone;
}

TEST_F(DialogWindowsTest, AQuestionOfTheProgramLeavesNothingBehindOnceDone) {
    auto question = std::make_unique<app::gtk::ConfirmationDialog>(
        parent.get(), "Sign out?", "Acme",
        std::vector<app::gtk::ConfirmationDialog::Choice>{
            {"Sign Out", app::gtk::ConfirmationDialog::Role::Destructive, [this] { answered = true; }},
            {"Cancel", app::gtk::ConfirmationDialog::Role::Cancel, nullptr}});
    watch(question->window());
    question->present();
    clickNow(findButton(question->window(), "Sign Out"));
    EXPECT_TRUE(answered);
    question.reset();
    EXPECT_TRUE(bothGone()) << "wrapper gone " << wrapperGone.set << ", window gone " << windowGone;

    // Taken down while something else (a screen reader's view of it, say) still holds the window:
    // the wrapper goes when the window does.
    question = std::make_unique<app::gtk::ConfirmationDialog>(
        parent.get(), "Sign out?", "Acme",
        std::vector<app::gtk::ConfirmationDialog::Choice>{
            {"Cancel", app::gtk::ConfirmationDialog::Role::Cancel, nullptr}});
    watch(question->window());
    question->present();
    // This extra reference keeps the GObject alive after the dialog object that made it is
    // destroyed.
    GObject* held = G_OBJECT(g_object_ref(question->window().gobj()));
    question->takeDown();
    question.reset();
    EXPECT_FALSE(windowGone);
    g_object_unref(held);
    EXPECT_TRUE(bothGone()) << "held: wrapper gone " << wrapperGone.set << ", window gone " << windowGone;
}

} // namespace
