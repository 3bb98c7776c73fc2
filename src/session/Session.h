#pragma once

#include "platform/Platform.h"
#include "platform/Url.h"

#include <functional>
#include <memory>
#include <optional>
#include <sigc++/signal.h>
#include <string>
#include <string_view>

namespace halvio {

// The computer's signed-in state: which business web app is open, links handed in from outside,
// switching business and signing out. Views observe `onChange()`.
class Session : public std::enable_shared_from_this<Session> {
    struct Token {};

public:
    static constexpr std::string_view credentialAccount = "signin-link";

    static Session& shared();

    // The normalised sign-in link of `text` on this build's service domain, or nothing.
    static std::optional<Url> parse(std::string_view text);
    static std::string refusalText();

    Session(Token, const Platform& platform);

    // The stored sign-in link, read afresh, if it reads as an address.
    static std::optional<Url> storedLink(SecretStore& secrets);

    // Accepts, stores and opens a sign-in link; false (with the refusal message) when it is none.
    bool signIn(std::string_view linkText);
    // A halvio://signin?link=… address handed in by the desktop.
    void handle(const Url& url);
    void askSignOut();
    void confirmSwitch();
    // Everything is started before it returns; `then` runs on a later turn once the web
    // engine's website data is gone.
    void signOut(std::optional<std::string> reason = std::nullopt, std::function<void()> then = {});

    const std::optional<Url>& appURL() const { return appURL_; }
    const std::optional<std::string>& message() const { return message_; }
    const std::optional<Url>& pendingSwitch() const { return pendingSwitch_; }
    bool confirmingSignOut() const { return confirmingSignOut_; }

    // Written by the views: the sign-in flow clears the message, the root view closes its
    // confirmations.
    void setMessage(std::optional<std::string> message);
    void setPendingSwitch(std::optional<Url> link);
    void setConfirmingSignOut(bool confirming);

    // Emitted after any of the four fields above changed.
    sigc::signal<void()>& onChange() { return changed_; }

private:
    template <typename T> void publish(T& field, T value);

    Platform platform_;
    std::optional<Url> appURL_;
    std::optional<std::string> message_;
    std::optional<Url> pendingSwitch_;
    bool confirmingSignOut_ = false;
    sigc::signal<void()> changed_;
};

} // namespace halvio
