#include "notifier/SignedInAutostart.h"

namespace halvio::notifier {

SignedInAutostart::SignedInAutostart(Session& session, AgentAutostart entry)
    : entry_(std::move(entry)), signedIn_(session.appURL().has_value()) {
    if (signedIn_)
        entry_.write();
    changed_ = session.onChange().connect([this, &session] { follow(session.appURL().has_value()); });
}

SignedInAutostart::~SignedInAutostart() {
    changed_.disconnect();
}

void SignedInAutostart::follow(bool signedIn) {
    // The session changes for much else (messages, questions, another key of the same business).
    if (signedIn == signedIn_)
        return;
    signedIn_ = signedIn;
    if (signedIn)
        entry_.write();
    else
        entry_.remove();
}

} // namespace halvio::notifier
