/*
 * Builds every widget of the sign-in screen once, in the constructor, and from then on only
 * updates them from a SignInFlow. Typing, Enter and clicks go into the flow as calls; the change
 * signals of the flow and of the session come back into redraw(), which reads the whole state
 * again, so no widget is set from the handler that caused the change. Focus runs both ways:
 * followFocus() applies the flow's wish to the window, and watchFocus() reports the user's own
 * moves. Both depend on redrawing_, which tells changes made by a redraw from those of the user.
 */
#include "signin/gtk/SignInView.h"

#include "platform/BuildSettings.h"
#include "session/Session.h"
#include "signin/gtk/SmallLink.h"
#include "widgets/gtk/Styles.h"

#include <gtkmm/window.h>
#include <string>
#include <utility>

namespace halvio::signin::gtk {

namespace {

using Field = SignInFlow::Field;
using Step = SignInFlow::Step;

constexpr int columnMaxWidth = 460;
constexpr int columnSideInset = 32;
constexpr int columnEndInset = 48;
constexpr int columnSpacing = 22;

// Hands back the label it was given, so it serves member labels whose words change later as well
// as fixed ones. WORD_CHAR lets a long e-mail address break inside the word instead of widening
// the column.
Gtk::Label& text(Gtk::Label& label, const char* cssClass) {
    label.add_css_class(cssClass);
    label.set_xalign(0);
    label.set_wrap(true);
    label.set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    return label;
}

// The label is managed: the container it is added to owns it.
Gtk::Label& text(const Glib::ustring& content, const char* cssClass) {
    return text(*Gtk::make_managed<Gtk::Label>(content), cssClass);
}

Gtk::Widget& header() {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 12);
    row->set_halign(Gtk::Align::START);
    auto* tile = Gtk::make_managed<Gtk::Label>("HV");
    tile->add_css_class("signin-logo");
    tile->set_valign(Gtk::Align::CENTER);
    auto* name = Gtk::make_managed<Gtk::Label>("HALVIO");
    name->add_css_class("signin-product");
    name->set_valign(Gtk::Align::CENTER);
    row->append(*tile);
    row->append(*name);
    return *row;
}

std::string linkPlaceholder() {
    return "https://yourbusiness." + std::string(build::serviceDomain) + "/?key=\u2026";
}

} // namespace

SignInView::SignInView(const Platform& platform)
    : Gtk::Box(Gtk::Orientation::VERTICAL), flow_(SignInFlow::create(platform)),
      column_(Gtk::Orientation::VERTICAL, columnSpacing),
      clamp_(column_, columnMaxWidth, columnSideInset, columnEndInset), viewport_({}, {}),
      email_("Your email", "you@yourbusiness.com"), code_("6-digit code", "123 456"),
      link_("Your sign-in link", linkPlaceholder()), bizName_("Business name", "Smith Painting"),
      ownerName_("Your name", "Jane Smith"), phone_("Business phone (optional)", "(330) 555-1212"),
      town_("Town (optional)", "Medina, OH"), emailStep_("Continue"), codeStep_("Continue"),
      linkStep_("Sign in"), setupStep_("Set up my business") {
    widgets::gtk::installStyles();
    add_css_class("signin");

    emailStep_.addItem(text("Enter your email and we'll send a 6-digit code. New to Halvio? Same steps: "
                            "we'll set up your business next.",
                            "signin-text"));
    emailStep_.addItem(email_);
    emailStep_.addLinks(
        *Gtk::make_managed<SmallLink>("Have a sign-in link instead?", [this] { flow_->haveLinkInstead(); }),
        8);

    // codeText_ is a member, unlike the fixed texts, because draw() rewrites it with the current
    // address.
    codeStep_.addItem(text(codeText_, "signin-text"));
    codeStep_.addItem(code_);
    auto* codeLinks = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 18);
    codeLinks->set_halign(Gtk::Align::START);
    for (auto* link :
         {Gtk::make_managed<SmallLink>("Send a new code", [this] { flow_->sendNewCode(); }),
          Gtk::make_managed<SmallLink>("Different email", [this] { flow_->differentEmail(); })}) {
        link->set_valign(Gtk::Align::CENTER);
        codeLinks->append(*link);
    }
    codeStep_.addLinks(*codeLinks, 4);

    linkStep_.addItem(text("Paste the private link from your welcome email.", "signin-text"));
    linkStep_.addItem(link_);
    linkStep_.addLinks(
        *Gtk::make_managed<SmallLink>("Use an email code instead", [this] { flow_->useEmailCodeInstead(); }),
        4);

    setupStep_.addItem(text("Let's set up your business", "signin-title"));
    setupStep_.addItem(text(setupText_, "signin-text"));
    for (auto* field : {&bizName_, &ownerName_, &phone_, &town_})
        setupStep_.addItem(*field);
    setupStep_.addLinks(
        *Gtk::make_managed<SmallLink>("Use a different email", [this] { flow_->useDifferentEmail(); }), 4);

    // An edit may come back changed: typing 123456 makes the flow hold "123 456", and the redraw
    // that follows hands that text to code_.show().
    email_.onEdit([this](std::string typed) { flow_->setEmail(std::move(typed)); });
    code_.onEdit([this](std::string typed) { flow_->setCode(std::move(typed)); });
    link_.onEdit([this](std::string typed) { flow_->setLink(std::move(typed)); });
    bizName_.onEdit([this](std::string typed) { flow_->setBizName(std::move(typed)); });
    ownerName_.onEdit([this](std::string typed) { flow_->setOwnerName(std::move(typed)); });
    phone_.onEdit([this](std::string typed) { flow_->setPhone(std::move(typed)); });
    town_.onEdit([this](std::string typed) { flow_->setTown(std::move(typed)); });

    email_.input().signal_activate().connect([this] {
        if (flow_->emailOK())
            flow_->sendCode();
    });
    code_.input().signal_activate().connect([this] { flow_->verifyCode(); });
    link_.input().signal_activate().connect([this] { flow_->signInWithLink(); });

    // No autocorrection exists here; these keep spelling checks and input methods out of the way.
    email_.input().set_input_purpose(Gtk::InputPurpose::EMAIL);
    email_.input().set_input_hints(Gtk::InputHints::NO_SPELLCHECK);
    code_.input().set_input_purpose(Gtk::InputPurpose::DIGITS);
    code_.input().add_css_class("code");
    link_.input().set_input_purpose(Gtk::InputPurpose::URL);
    link_.input().set_input_hints(Gtk::InputHints::NO_SPELLCHECK);
    ownerName_.input().set_input_purpose(Gtk::InputPurpose::NAME);
    phone_.input().set_input_purpose(Gtk::InputPurpose::PHONE);

    // One handler serves all four buttons, because only the current step's form is visible and
    // runMainAction() acts on that same step.
    for (auto* form : {&emailStep_, &codeStep_, &linkStep_, &setupStep_})
        form->button().signal_clicked().connect([this] { flow_->runMainAction(); });

    column_.add_css_class("signin-column");
    column_.append(header());
    column_.append(text("Your business,\nout of your head.", "signin-headline"));
    for (auto* form : {&emailStep_, &codeStep_, &linkStep_, &setupStep_})
        column_.append(*form);

    viewport_.set_scroll_to_focus(true);
    viewport_.set_child(clamp_);
    // With no horizontal scrolling the column has to fit the width, so its texts wrap; only the
    // height scrolls.
    scroller_.set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller_.set_hexpand(true);
    scroller_.set_vexpand(true);
    scroller_.set_child(viewport_);
    append(scroller_);

    flowChanged_ = flow_->onChange().connect([this] { redraw(); });
    // The note line falls back to the session's message, so a change there needs a redraw even
    // when the flow itself has not changed.
    sessionChanged_ = Session::shared().onChange().connect([this] { redraw(); });
    // Mapping can happen more than once. The focus watch is set up each time, since the window is
    // known only now and may differ, while the flow hears of the first showing only.
    signal_map().connect([this] {
        watchFocus();
        if (!std::exchange(shown_, true))
            flow_->shown();
    });
    signal_unmap().connect([this] { focusChanged_.disconnect(); });
    redraw();
}

// The handlers hold a bare `this`. The shared session can outlive the view, and so can the flow,
// which its running tasks keep alive; a later signal would otherwise call into a destroyed view.
SignInView::~SignInView() {
    flowChanged_.disconnect();
    sessionChanged_.disconnect();
    focusChanged_.disconnect();
}

// Drawing and focus handling can change the flow, whose signal calls this again. The nested call
// only asks for another pass, so passes never overlap and the last one shows the latest state.
void SignInView::redraw() {
    if (redrawing_) {
        redrawAgain_ = true;
        return;
    }
    redrawing_ = true;
    do {
        // Cleared before drawing, so that a request made during this pass is kept for the next.
        redrawAgain_ = false;
        draw();
        // Comes after draw(), because an input can take the focus only once its step is visible.
        followFocus();
    } while (redrawAgain_);
    redrawing_ = false;
}

void SignInView::draw() {
    const auto& flow = *flow_;
    const auto step = flow.step();
    emailStep_.set_visible(step == Step::Email);
    codeStep_.set_visible(step == Step::Code);
    linkStep_.set_visible(step == Step::Link);
    setupStep_.set_visible(step == Step::Setup);

    const auto email = flow.normalisedEmail();
    codeText_.set_text("We emailed a code to " + email +
                       ". It can take up to a minute. Check spam if it's slow.");
    setupText_.set_text("There's no Halvio account for " + email +
                        " yet. Fill this in and you're in. It's free while you try it, no card needed.");

    email_.show(flow.email());
    code_.show(flow.code());
    link_.show(flow.link());
    bizName_.show(flow.bizName());
    ownerName_.show(flow.ownerName());
    phone_.show(flow.phone());
    town_.show(flow.town());

    auto& form = formFor(step);
    form.note().show(flow.noteLine(), flow.noteIsError());
    // mainActionAllowed() leaves busy aside, so it is checked here; otherwise a second click could
    // start the action again while a reply is awaited.
    form.button().show(flow.mainActionAllowed() && !flow.busy(), flow.busy());
}

void SignInView::followFocus() {
    // Off screen, the flow's wish is left standing instead of being replaced by "nothing".
    if (!get_mapped())
        return;
    const auto wanted = flow_->focus();
    // Also equal when both are empty: with the cursor in the phone input, which has no Field, the
    // focus stays where it is.
    if (wanted == focusedField())
        return;
    if (wanted && inputFor(*wanted).get_mapped())
        inputFor(*wanted).input().grab_focus();
    // The flow's focus follows what really has it: nothing, once its input has left the screen.
    const auto actual = focusedField();
    // If the flow wants Code but that input is not mapped, it is told what really has the focus.
    // The signal asks for another pass, which finds both equal and stops.
    if (actual != wanted)
        flow_->setFocus(actual);
}

void SignInView::watchFocus() {
    // Drops the earlier connection first, so that mapping again does not report each move twice.
    focusChanged_.disconnect();
    auto* window = dynamic_cast<Gtk::Window*>(get_root());
    if (window == nullptr)
        return;
    focusChanged_ = window->property_focus_widget().signal_changed().connect([this] {
        // Hiding a step or grabbing the focus moves it during a redraw. Reporting that would
        // overwrite the flow's wish before followFocus() has read it.
        if (redrawing_)
            return;
        const auto actual = focusedField();
        if (actual != flow_->focus())
            flow_->setFocus(actual);
    });
}

// Empty for the owner name, phone and town inputs too, as they have no Field.
std::optional<SignInFlow::Field> SignInView::focusedField() {
    auto* root = get_root();
    auto* focus = root != nullptr ? root->get_focus() : nullptr;
    if (focus == nullptr)
        return std::nullopt;
    for (auto field : {Field::Email, Field::Code, Field::Link, Field::Biz}) {
        auto& input = inputFor(field).input();
        // A GTK entry gives the focus to a text widget inside it, so the focused widget is usually
        // a descendant of the input, not the input itself.
        if (focus == &input || focus->is_ancestor(input))
            return field;
    }
    return std::nullopt;
}

InputField& SignInView::inputFor(SignInFlow::Field field) {
    switch (field) {
    case Field::Email:
        return email_;
    case Field::Code:
        return code_;
    case Field::Link:
        return link_;
    case Field::Biz:
        break;
    }
    return bizName_;
}

// Must agree with the visibility set in draw(), or the note and button of a hidden form would be
// updated.
StepForm& SignInView::formFor(SignInFlow::Step step) {
    switch (step) {
    case Step::Email:
        break;
    case Step::Code:
        return codeStep_;
    case Step::Link:
        return linkStep_;
    case Step::Setup:
        return setupStep_;
    }
    return emailStep_;
}

} // namespace halvio::signin::gtk
