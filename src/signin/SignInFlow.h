#pragma once

#include "async/Task.h"
#include "platform/Platform.h"
#include "signin/SignUpReply.h"

#include <array>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <sigc++/signal.h>
#include <string>
#include <string_view>

namespace halvio {

// The state and actions behind the sign-in screen: e-mail and code, a pasted link, or setting up
// a new business. The screen only draws it. Its tasks keep it alive, so a reply that arrives after
// the screen has gone still lands in valid memory.
class SignInFlow : public std::enable_shared_from_this<SignInFlow> {
    struct Token {};

public:
    enum class Step { Email, Code, Link, Setup };
    enum class Field { Email, Code, Link, Biz };

    static constexpr std::array<std::string_view, 7> supportedTimeZones{
        "America/New_York",    "America/Chicago",   "America/Denver",  "America/Phoenix",
        "America/Los_Angeles", "America/Anchorage", "Pacific/Honolulu"};
    static constexpr std::string_view fallbackTimeZone = "America/New_York";

    static constexpr std::chrono::seconds codeRecheckWait{8};
    static constexpr int maxCodeRechecks = 8;
    static constexpr std::chrono::seconds setupRecheckWait{5};
    static constexpr int maxSetupRechecks = 48;
    static constexpr int almostThereRecheck = 24;

    static constexpr std::string_view somethingWentWrong = "Something went wrong. Try again.";
    static constexpr std::string_view codeOnItsWay =
        "Checking\u2026 the code is on its way (about a minute).";
    static constexpr std::string_view codeDidNotWork = "That code didn't work. Try again.";
    static constexpr std::string_view settingUp = "Setting up your business\u2026 this takes about a minute.";
    static constexpr std::string_view almostThere = "Still setting up\u2026 almost there.";
    static constexpr std::string_view takingLonger = "It's taking longer than usual. We'll email you the "
                                                     "moment it's ready, or click Set up my business to "
                                                     "check again.";

    static std::shared_ptr<SignInFlow> create(const Platform& platform);
    SignInFlow(Token, const Platform& platform);

    Step step() const { return step_; }
    const std::string& email() const { return email_; }
    const std::string& code() const { return code_; }
    const std::string& link() const { return link_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& note() const { return note_; }
    bool noteIsError() const { return noteIsError_; }
    int pendingChecks() const { return pendingChecks_; }
    const std::string& setupToken() const { return setupToken_; }
    const std::string& bizName() const { return bizName_; }
    const std::string& ownerName() const { return ownerName_; }
    const std::string& phone() const { return phone_; }
    const std::string& town() const { return town_; }
    int setupChecks() const { return setupChecks_; }
    std::optional<Field> focus() const { return focus_; }

    // What the note line shows: the flow's own note, else the session's message.
    std::optional<std::string> noteLine() const;

    // The e-mail as sent: trimmed of white space and line breaks, lower-cased.
    std::string normalisedEmail() const;
    bool emailOK() const;
    // The numeric characters of the code, in order.
    std::string digits() const;
    std::size_t digitCount() const;
    bool setupOK() const;

    // Input as typed. Every change of the code is formatted ("123 456") and six digits verify.
    void setEmail(std::string email);
    void setCode(std::string code);
    void setLink(std::string link);
    void setBizName(std::string name);
    void setOwnerName(std::string name);
    void setPhone(std::string phone);
    void setTown(std::string town);
    void setFocus(std::optional<Field> field);

    // The screen came on display.
    void shown();

    // The current step's main button: whether the step's input allows its action (busy aside),
    // and that action.
    bool mainActionAllowed() const;
    void runMainAction();

    void sendCode();
    void verifyCode();
    void signInWithLink();
    void createBusiness();

    // The small links under the form.
    void haveLinkInstead();     // "Have a sign-in link instead?"
    void sendNewCode();         // "Send a new code"
    void differentEmail();      // "Different email"
    void useEmailCodeInstead(); // "Use an email code instead"
    void useDifferentEmail();   // "Use a different email"

    // Emitted after any state change.
    sigc::signal<void()>& onChange() { return changed_; }

private:
    static async::Task<void> requestCode(std::shared_ptr<SignInFlow> self, std::string email);
    static async::Task<void> checkCode(std::shared_ptr<SignInFlow> self,
                                       std::map<std::string, std::string> body);
    static async::Task<void> waitForBusiness(std::shared_ptr<SignInFlow> self,
                                             std::map<std::string, std::string> body);
    // Hands a link from a reply to the session; true when signed in.
    bool signInWith(const SignUpReply& reply);
    void finishSetup(const SignUpReply& last);
    void goTo(Step step);
    void setNote(std::optional<std::string_view> note, bool isError);
    void notify() { changed_.emit(); }

    Platform platform_;
    Step step_ = Step::Email;
    std::string email_;
    std::string code_;
    std::string link_;
    bool busy_ = false;
    std::optional<std::string> note_;
    bool noteIsError_ = false;
    int pendingChecks_ = 0;
    std::string setupToken_;
    std::string bizName_;
    std::string ownerName_;
    std::string phone_;
    std::string town_;
    int setupChecks_ = 0;
    std::optional<Field> focus_;
    sigc::signal<void()> changed_;
};

} // namespace halvio
