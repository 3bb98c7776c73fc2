#pragma once

#include "notifier/AgentAutostart.h"
#include "session/Session.h"

#include <sigc++/connection.h>

namespace halvio::notifier {

// Keeps the agent's autostart entry while this computer is signed in to a business: written at
// start-up when a sign-in is stored (so that whoever signed in before keeps the agent) and at
// each sign-in, removed at sign-out. Starting signed out leaves an entry as it is: a keyring
// that could not be read is no sign-out.
class SignedInAutostart {
public:
    SignedInAutostart(Session& session, AgentAutostart entry);
    ~SignedInAutostart();
    SignedInAutostart(const SignedInAutostart&) = delete;
    SignedInAutostart& operator=(const SignedInAutostart&) = delete;

private:
    void follow(bool signedIn);

    AgentAutostart entry_;
    bool signedIn_;
    sigc::connection changed_;
};

} // namespace halvio::notifier
