// A page's dialog in a window of the program's application: once answered it leaves nothing
// behind, neither its window nor the C++ wrapper the application makes for each window it gains.

#include "web/gtk/ScriptDialogWindow.h"

#include "support/RealLoop.h"
#include "support/WebTesting.h"

#include <gtest/gtest.h>
#include <gtkmm/application.h>
#include <gtkmm/window.h>
#include <memory>

using namespace halvio;
using namespace halvio::testing;

namespace {

// The fixture watches a dialog from two sides: a destroy notification on the gtkmm wrapper and a
// weak reference on the GObject beneath it. Either can outlive the other, so bothGone() waits for
// the two together.
class ScriptDialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        application = Gtk::Application::create("com.halvio.Desktop.ScriptDialogWindowTest");
        // Registering starts the application, which starts GTK.
        ASSERT_TRUE(application->register_application());
        parent = std::make_unique<Gtk::Window>();
        // Connected before the parent is added, so the handler also runs for the parent itself;
        // the comparison keeps that window out of `dialog`.
        application->signal_window_added().connect([this](Gtk::Window* added) {
            if (added != parent.get())
                dialog = added;
        });
        application->add_window(*parent);
        parent->present();
    }
    void TearDown() override {
        parent.reset();
        application.reset();
    }

    // Shows a dialog and watches both halves of it go.
    void show(const web::ScriptDialogLayout& layout) {
        dialog = nullptr;
        answered = false;
        web::gtk::ScriptDialogWindow::show(parent.get(), layout,
                                           [this](auto, auto, auto) { answered = true; });
        ASSERT_NE(dialog, nullptr) << "the dialog is one of the application's windows";
        // sigc hands the callback a plain notifiable pointer, which is why Flag derives from that
        // type and can be cast back.
        dialog->add_destroy_notify_callback(
            &wrapperGone, +[](sigc::notifiable* flag) { static_cast<Flag*>(flag)->set = true; });
        wrapperGone.set = false;
        windowGone = false;
        g_object_weak_ref(
            G_OBJECT(dialog->gobj()), +[](gpointer gone, GObject*) { *static_cast<bool*>(gone) = true; },
            &windowGone);
    }

    // Runs the main loop while it waits, since destruction may finish after the answer has been
    // given.
    bool bothGone() {
        return iterateUntil(
            nullptr, [this] { return wrapperGone.set && windowGone; }, std::chrono::seconds{10});
    }

    Glib::RefPtr<Gtk::Application> application;
    std::unique_ptr<Gtk::Window> parent;
    Gtk::Window* dialog = nullptr;
    bool answered = false;
    struct Flag : sigc::notifiable {
        bool set = false;
    } wrapperGone;
    bool windowGone = false;
};

TEST_F(ScriptDialogWindowTest, AnsweredOrClosedItLeavesNothingBehind) {
    // A fatal failure inside show() returns from show() alone; this wrapper stops the test as
    // well, before it would use a null `dialog`.
    ASSERT_NO_FATAL_FAILURE(show({"Delete the job?", {"OK", "Cancel"}, std::nullopt, false}));
    clickNow(findButton(*dialog, "OK"));
    EXPECT_TRUE(answered);
    EXPECT_TRUE(bothGone()) << "answered: wrapper gone " << wrapperGone.set << ", window gone " << windowGone;

    ASSERT_NO_FATAL_FAILURE(show({"Your name?", {"OK", "Cancel"}, std::string("Sam"), true}));
    // No button is pressed this time: closing the window must also reach the answer callback, and
    // the loop is run until it does.
    dialog->close();
    EXPECT_TRUE(iterateUntil(
        nullptr, [this] { return answered; }, std::chrono::seconds{10}));
    EXPECT_TRUE(bothGone()) << "closed: wrapper gone " << wrapperGone.set << ", window gone " << windowGone;
}

} // namespace
