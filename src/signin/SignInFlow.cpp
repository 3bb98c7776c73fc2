/*
 * Moves the sign-in screen between its steps and runs the requests behind them. Input setters
 * store text and notify; the main action starts the current step's request or hands a pasted link
 * to the session. Sending a code, verifying it and creating a business share one busy flag, so
 * only one of them runs at a time. A verify reply can sign in, lead to business set-up or ask for
 * a later recheck, and creation is polled until a reply carries a link or the wait ends.
 */
#include "signin/SignInFlow.h"

#include "async/Sleep.h"
#include "async/Spawn.h"
#include "session/Session.h"
#include "signin/SignUpClient.h"
#include "text/Unicode.h"

#include <algorithm>
#include <date/tz.h>

namespace halvio {

namespace {

constexpr std::size_t codeLength = 6;

// The returned views point into `text`, which must outlive them. A cluster is judged by its start,
// and those that are not numeric, such as spaces, drop out.
std::vector<std::string_view> numericCharacters(std::string_view text) {
    auto characters = text::graphemeClusters(text);
    std::erase_if(characters, [](std::string_view c) { return !text::startsNumeric(c); });
    return characters;
}

std::string joined(const std::vector<std::string_view>& parts) {
    std::string text;
    for (auto part : parts)
        text += part;
    return text;
}

// "123", "123 4", "123 456": the first six numeric characters with a space after the third.
std::string formattedCode(std::string_view typed) {
    auto digits = numericCharacters(typed);
    if (digits.size() > codeLength)
        digits.resize(codeLength);
    if (digits.size() <= 3)
        return joined(digits);
    return joined({digits.begin(), digits.begin() + 3}) + " " + joined({digits.begin() + 3, digits.end()});
}

} // namespace

// The actions call shared_from_this(), which throws unless a shared_ptr owns the flow; the private
// Token keeps other code from constructing it any other way.
std::shared_ptr<SignInFlow> SignInFlow::create(const Platform& platform) {
    return std::make_shared<SignInFlow>(Token{}, platform);
}

SignInFlow::SignInFlow(Token, const Platform& platform) : platform_(platform) {}

std::optional<std::string> SignInFlow::noteLine() const {
    return note_ ? note_ : Session::shared().message();
}

std::string SignInFlow::normalisedEmail() const {
    return text::lowercased(text::trimWhitespaceAndNewlines(email_));
}

bool SignInFlow::emailOK() const {
    const auto address = normalisedEmail();
    return address.find('@') != std::string::npos && address.find('.') != std::string::npos &&
           text::graphemeCount(address).value_or(0) >= 6;
}

std::string SignInFlow::digits() const {
    return joined(numericCharacters(code_));
}

std::size_t SignInFlow::digitCount() const {
    return numericCharacters(code_).size();
}

// Punctuation doesn't count towards the business name: "A1" passes, "A!" has just one character
// that counts.
bool SignInFlow::setupOK() const {
    const auto characters = text::graphemeClusters(bizName_);
    const auto lettersOrNumerals =
        std::count_if(characters.begin(), characters.end(),
                      [](std::string_view c) { return text::startsAlphabetic(c) || text::startsNumeric(c); });
    return lettersOrNumerals >= 2 && !text::trimWhitespace(ownerName_).empty();
}

void SignInFlow::setEmail(std::string email) {
    email_ = std::move(email);
    notify();
}

void SignInFlow::setCode(std::string code) {
    code_ = std::move(code);
    // Formatting comes before notify(), so observers see just the tidy form: "12-34567" becomes
    // "123 456", with the seventh digit dropped.
    const auto display = formattedCode(code_);
    if (display != code_)
        code_ = display;
    notify();
    // Runs on each change that leaves six digits, even if the text is the same as before;
    // verifyCode() ignores it while busy.
    if (digitCount() == codeLength)
        verifyCode();
}

void SignInFlow::setLink(std::string link) {
    link_ = std::move(link);
    notify();
}

void SignInFlow::setBizName(std::string name) {
    bizName_ = std::move(name);
    notify();
}

void SignInFlow::setOwnerName(std::string name) {
    ownerName_ = std::move(name);
    notify();
}

void SignInFlow::setPhone(std::string phone) {
    phone_ = std::move(phone);
    notify();
}

void SignInFlow::setTown(std::string town) {
    town_ = std::move(town);
    notify();
}

void SignInFlow::setFocus(std::optional<Field> field) {
    focus_ = field;
    notify();
}

void SignInFlow::shown() {
    setFocus(Field::Email);
}

bool SignInFlow::mainActionAllowed() const {
    switch (step_) {
    case Step::Email:
        return emailOK();
    case Step::Code:
        return digitCount() == codeLength;
    case Step::Link:
        return !text::trimWhitespace(link_).empty();
    case Step::Setup:
        return setupOK();
    }
    return false;
}

void SignInFlow::runMainAction() {
    switch (step_) {
    case Step::Email:
        sendCode();
        break;
    case Step::Code:
        verifyCode();
        break;
    case Step::Link:
        signInWithLink();
        break;
    case Step::Setup:
        createBusiness();
        break;
    }
}

void SignInFlow::goTo(Step step) {
    const bool comesOnScreen = step != step_;
    step_ = step;
    // The code and set-up steps put the cursor in their first input as they come on screen, not
    // when a reply finds them already shown.
    if (!comesOnScreen)
        return;
    if (step == Step::Code)
        focus_ = Field::Code;
    else if (step == Step::Setup)
        focus_ = Field::Biz;
}

void SignInFlow::setNote(std::optional<std::string_view> note, bool isError) {
    note_ = note ? std::optional<std::string>(*note) : std::nullopt;
    noteIsError_ = isError;
}

void SignInFlow::sendCode() {
    if (!emailOK() || busy_)
        return;
    busy_ = true;
    setNote(std::nullopt, false);
    // A new code gets a full set of rechecks. verifyCode() must leave this count alone, or its own
    // rechecks would never reach the limit.
    pendingChecks_ = 0;
    notify();
    async::spawn(*platform_.queue, requestCode(shared_from_this(), normalisedEmail()));
}

async::Task<void> SignInFlow::requestCode(std::shared_ptr<SignInFlow> self, std::string email) {
    std::map<std::string, std::string> body;
    body.emplace("email", std::move(email));
    const auto reply = co_await SignUpClient::post(self->platform_.http, "code", std::move(body));
    self->busy_ = false;
    if (reply.flag("ok")) {
        self->code_.clear();
        self->goTo(Step::Code);
        self->note_.reset();
    } else {
        self->setNote(reply.text("error").value_or(std::string(somethingWentWrong)), true);
    }
    self->notify();
}

void SignInFlow::verifyCode() {
    if (digitCount() != codeLength || busy_)
        return;
    busy_ = true;
    note_.reset();
    notify();
    async::spawn(*platform_.queue,
                 checkCode(shared_from_this(),
                           {{"email", normalisedEmail()}, {"code", digits()}, {"canSetup", "true"}}));
}

async::Task<void> SignInFlow::checkCode(std::shared_ptr<SignInFlow> self,
                                        std::map<std::string, std::string> body) {
    const auto reply = co_await SignUpClient::post(self->platform_.http, "verify", std::move(body));
    // An ok reply whose link is missing or refused falls through to the tests below.
    if (reply.flag("ok") && self->signInWith(reply)) {
        self->busy_ = false;
        self->notify();
        co_return;
    }
    const auto token = reply.text("setupToken");
    if (reply.flag("ok") && reply.flag("newAccount") && token) {
        self->busy_ = false;
        self->setupToken_ = *token;
        self->setNote(std::nullopt, false);
        self->goTo(Step::Setup);
        self->notify();
        co_return;
    }
    // Counting from zero, 8 rechecks with 8-second waits make at most 9 posts and 64 seconds of
    // waiting; a further pending reply is then treated as a failure.
    if (reply.flag("pending") && self->pendingChecks_ < maxCodeRechecks) {
        ++self->pendingChecks_;
        self->setNote(codeOnItsWay, false);
        self->notify();
        // Still busy while waiting; a cancelled wait counts as finished.
        co_await async::sleep(*self->platform_.queue, codeRecheckWait);
        // Must be cleared first, or verifyCode() would return at once. That call reads the e-mail
        // and code afresh, and sends nothing if the code no longer has six digits.
        self->busy_ = false;
        self->notify();
        self->verifyCode();
        co_return;
    }
    self->busy_ = false;
    self->setNote(reply.text("error").value_or(std::string(codeDidNotWork)), true);
    // Cleared directly, not through setCode(), so the note, the empty code and the cursor reach
    // observers in one notification.
    self->code_.clear();
    self->focus_ = Field::Code;
    self->notify();
}

bool SignInFlow::signInWith(const SignUpReply& reply) {
    const auto link = reply.text("link");
    return link && Session::shared().signIn(*link);
}

void SignInFlow::signInWithLink() {
    // A refusal is reported through the session's message, which noteLine() shows while note_ is
    // empty.
    Session::shared().signIn(link_);
}

void SignInFlow::createBusiness() {
    if (!setupOK() || busy_)
        return;
    busy_ = true;
    setupChecks_ = 0;
    setNote(settingUp, false);
    notify();

    const std::string systemZone = platform_.clock->zone().name();
    const bool supported = std::find(supportedTimeZones.begin(), supportedTimeZones.end(), systemZone) !=
                           supportedTimeZones.end();
    std::map<std::string, std::string> body{
        {"setupToken", setupToken_},
        {"business", std::string(text::trimWhitespace(bizName_))},
        {"owner", std::string(text::trimWhitespace(ownerName_))},
        {"phone", phone_},
        {"city", std::string(text::trimWhitespace(town_))},
        {"timezone", supported ? systemZone : std::string(fallbackTimeZone)},
    };
    async::spawn(*platform_.queue, waitForBusiness(shared_from_this(), std::move(body)));
}

async::Task<void> SignInFlow::waitForBusiness(std::shared_ptr<SignInFlow> self,
                                              std::map<std::string, std::string> body) {
    while (true) {
        // `body` is copied here, not moved, because each round posts it again.
        const auto reply = co_await SignUpClient::post(self->platform_.http, "create", body);
        // Comes before the step test below, so a link that arrives after the user has left set-up
        // still signs in.
        if (reply.flag("ok") && reply.text("link")) {
            if (self->signInWith(reply)) {
                self->busy_ = false;
                self->notify();
            } else {
                // A refused link ends the wait even when the reply also says pending or offline.
                self->finishSetup(reply);
            }
            co_return;
        }
        const bool notReadyYet = (reply.flag("ok") && reply.flag("pending")) || reply.flag("offline");
        // With 48 rechecks and 5-second waits, the waiting adds up to 240 seconds and the 49th
        // not-ready reply ends it. Leaving the set-up step ends it at the next such reply.
        if (!notReadyYet || self->setupChecks_ >= maxSetupRechecks || self->step_ != Step::Setup) {
            self->finishSetup(reply);
            co_return;
        }
        // Reached on the 24th not-ready reply, after 23 waits, which is 115 seconds plus request
        // time.
        if (++self->setupChecks_ == almostThereRecheck)
            self->note_ = std::string(almostThere);
        self->notify();
        co_await async::sleep(*self->platform_.queue, setupRecheckWait);
    }
}

void SignInFlow::finishSetup(const SignUpReply& last) {
    busy_ = false;
    // If the user has moved to another step, that step's note stays untouched and only the busy
    // flag is cleared.
    if (step_ == Step::Setup) {
        noteIsError_ = true;
        const auto error = last.text("error");
        // After expiry the token is dropped and the user starts over from the e-mail; otherwise it
        // is kept, so the set-up button can send it again.
        if (last.flag("expired")) {
            setupToken_.clear();
            goTo(Step::Email);
            note_ = error;
        } else if (error) {
            note_ = error;
        } else {
            note_ = std::string(last.flag("pending") ? takingLonger : somethingWentWrong);
        }
    }
    notify();
}

void SignInFlow::haveLinkInstead() {
    note_.reset();
    // Set directly instead of through goTo(), which gives the link and e-mail steps no focus.
    step_ = Step::Link;
    focus_ = Field::Link;
    notify();
}

void SignInFlow::sendNewCode() {
    setCode({});
    sendCode();
}

void SignInFlow::differentEmail() {
    setCode({});
    note_.reset();
    step_ = Step::Email;
    focus_ = Field::Email;
    notify();
}

void SignInFlow::useEmailCodeInstead() {
    // noteLine() falls back to this message, so a refused link would otherwise still be reported
    // on the e-mail step.
    Session::shared().setMessage(std::nullopt);
    note_.reset();
    step_ = Step::Email;
    focus_ = Field::Email;
    notify();
}

void SignInFlow::useDifferentEmail() {
    // createBusiness() sends the token without an e-mail, so one obtained for the old address must
    // not stay.
    setupToken_.clear();
    note_.reset();
    step_ = Step::Email;
    focus_ = Field::Email;
    notify();
}

} // namespace halvio
