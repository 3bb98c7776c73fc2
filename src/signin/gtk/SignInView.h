#pragma once

#include "platform/Platform.h"
#include "signin/SignInFlow.h"
#include "signin/gtk/ColumnClamp.h"
#include "signin/gtk/InputField.h"
#include "signin/gtk/StepForm.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/viewport.h>
#include <memory>
#include <optional>
#include <sigc++/connection.h>

namespace halvio::signin::gtk {

// The sign-in screen: a dark, branded column that draws the sign-in flow of its own and hands
// every action to it. It fills the window; the column scrolls when the window is short.
class SignInView : public Gtk::Box {
public:
    explicit SignInView(const Platform& platform);
    ~SignInView() override;

    SignInFlow& flow() { return *flow_; }

private:
    void redraw();
    void draw();
    // Moves the keyboard focus to the input the flow names, then tells the flow where it is.
    void followFocus();
    void watchFocus();
    std::optional<SignInFlow::Field> focusedField();
    InputField& inputFor(SignInFlow::Field field);
    StepForm& formFor(SignInFlow::Step step);

    std::shared_ptr<SignInFlow> flow_;
    Gtk::Box column_;
    ColumnClamp clamp_;
    Gtk::Viewport viewport_;
    Gtk::ScrolledWindow scroller_;
    Gtk::Label codeText_;
    Gtk::Label setupText_;
    InputField email_;
    InputField code_;
    InputField link_;
    InputField bizName_;
    InputField ownerName_;
    InputField phone_;
    InputField town_;
    StepForm emailStep_;
    StepForm codeStep_;
    StepForm linkStep_;
    StepForm setupStep_;
    bool shown_ = false;
    // A change that arrives while drawing is drawn right after, not inside.
    bool redrawing_ = false;
    bool redrawAgain_ = false;
    sigc::connection flowChanged_;
    sigc::connection sessionChanged_;
    sigc::connection focusChanged_;
};

} // namespace halvio::signin::gtk
