/*
 * Holds the address the user is signed in to, keeps its link in the credential store across runs,
 * and emits one shared signal when a published field changes. A link reaches signIn directly or
 * through handle, and is checked, stored and then published. A link to a different host waits in
 * pendingSwitch_ until confirmSwitch signs out and, once the website data is removed, signs in
 * with it.
 */
#include "session/Session.h"

#include "async/Spawn.h"
#include "notifications/MorningSummary.h"
#include "notifications/Reminders.h"
#include "platform/BuildSettings.h"
#include "platform/SharedInstance.h"
#include "session/Keychain.h"
#include "session/SignInLink.h"

namespace halvio {

Session& Session::shared() {
    static SharedInstance<Session> instance;
    return instance.get(
        [](const Platform& platform) { return std::make_shared<Session>(Token{}, platform); });
}

std::optional<Url> Session::parse(std::string_view text) {
    return SignInLink::parse(text, build::serviceDomain);
}

std::string Session::refusalText() {
    return SignInLink::refusalText(build::serviceDomain);
}

Session::Session(Token, const Platform& platform) : platform_(platform) {
    // The stored link was checked when it was saved; it only has to read as an address.
    appURL_ = storedLink(*platform_.secrets);
}

std::optional<Url> Session::storedLink(SecretStore& secrets) {
    const auto text = Keychain::read(secrets, credentialAccount);
    return text ? Url::parse(*text) : std::nullopt;
}

template <typename T> void Session::publish(T& field, T value) {
    // An equal value emits nothing; otherwise the field is set first, so listeners read the new
    // value.
    if (field == value)
        return;
    field = std::move(value);
    changed_.emit();
}

void Session::setMessage(std::optional<std::string> message) {
    publish(message_, std::move(message));
}
void Session::setPendingSwitch(std::optional<Url> link) {
    publish(pendingSwitch_, std::move(link));
}
void Session::setConfirmingSignOut(bool confirming) {
    publish(confirmingSignOut_, confirming);
}

bool Session::signIn(std::string_view linkText) {
    auto link = parse(linkText);
    // A refused link changes only the message: the current address and the stored link stay.
    if (!link) {
        publish(message_, std::optional<std::string>(refusalText()));
        return false;
    }
    // Saved before anything is published, so a listener that reacts to the new address finds the
    // link already stored.
    Keychain::save(*platform_.secrets, credentialAccount, link->text());
    publish(message_, std::optional<std::string>());
    publish(appURL_, std::move(link));
    return true;
}

void Session::handle(const Url& url) {
    if (url.scheme() != "halvio" || url.host() != "signin")
        return;
    const auto linkText = url.firstQueryValue("link");
    if (!linkText)
        return;
    // While signed out, a bad link goes through signIn and shows the refusal text; while signed
    // in, it is dropped silently below.
    if (!appURL_) {
        signIn(*linkText);
        return;
    }
    auto link = parse(*linkText);
    if (!link || *link == *appURL_)
        return;
    if (link->host() == appURL_->host()) {
        // The same business with another key: no question to ask.
        signIn(link->text());
        return;
    }
    publish(pendingSwitch_, std::move(link));
}

void Session::askSignOut() {
    if (appURL_)
        publish(confirmingSignOut_, true);
}

void Session::confirmSwitch() {
    if (!pendingSwitch_)
        return;
    // Copied out because the next line empties pendingSwitch_.
    const std::string link(pendingSwitch_->text());
    publish(pendingSwitch_, std::optional<Url>());
    // The new business is opened only once the old one's cookies and storage are gone.
    signOut(std::nullopt, [weak = weak_from_this(), link] {
        // The session may be gone when the removal reports back; then nothing is signed in.
        if (auto self = weak.lock())
            self->signIn(link);
    });
}

void Session::signOut(std::optional<std::string> reason, std::function<void()> then) {
    auto& queue = *platform_.queue;
    Keychain::remove(*platform_.secrets, credentialAccount);
    platform_.defaults->remove(MorningSummary::cacheKey);
    // Spawned, not awaited: signOut does not wait for either cancellation to finish.
    async::spawn(queue, MorningSummary::shared().cancelAll());
    platform_.defaults->remove(Reminders::cacheKey);
    async::spawn(queue, Reminders::shared().cancelAll());
    publish(message_, std::move(reason));
    publish(appURL_, std::optional<Url>());
    // By now appURL_ is empty, though the website data is still to be removed. The follow-up is
    // posted to the queue instead of running inside the removal's callback, which captures the
    // queue and not the session.
    platform_.websiteData->removeAll([queue = platform_.queue, then = std::move(then)] {
        if (then)
            queue->post(then);
    });
}

} // namespace halvio
