#pragma once

#include "platform/SecretStore.h"

#include <chrono>
#include <memory>
#include <string>

typedef struct _GMainContext GMainContext;
typedef struct _SecretService SecretService;

namespace halvio {

// The Secret Service (GNOME Keyring, KWallet, …) through libsecret.
//
// Every operation returns within the time limit: a keyring that waits for a prompt (for example to
// create a missing login keyring) or a service that does not answer counts as a failure; such a
// prompt stays open for a later answer. The one exception is asked for with
// waitForUnlockOnNextLookup(). A daemon that restarted is met with a fresh connection. The calls run a
// private main context, never the caller's, so no other event of the program is dispatched while one runs.
// Use from one thread.
class LibsecretStore final : public SecretStore {
public:
    // Long enough for a slow bus and a cold keyring daemon, short enough not to look frozen.
    static constexpr std::chrono::milliseconds defaultTimeLimit{5000};

    explicit LibsecretStore(std::chrono::milliseconds timeLimit = defaultTimeLimit);
    ~LibsecretStore() override;
    LibsecretStore(const LibsecretStore&) = delete;
    LibsecretStore& operator=(const LibsecretStore&) = delete;

    std::optional<std::string> lookup(std::string_view service, std::string_view account) override;
    bool add(std::string_view service, std::string_view account, std::string_view label,
             std::string_view secret) override;
    bool remove(std::string_view service, std::string_view account) override;

    // The next lookup waits without a time limit for the person to answer the keyring's unlock
    // prompt, since typing a password takes longer than the limit. Reaching the service and reading
    // the item stay bounded, and the wait ends when the service leaves the bus. For the read at
    // start only: a later one must never hold the program on a prompt.
    void waitForUnlockOnNextLookup() { waitForUnlock_ = true; }

private:
    class Call;

    // The connection to the service, opened within the call's time limit; null when it failed.
    SecretService* connect(Call& call);
    // Forgets the connection so the next call opens a fresh one (the daemon may have restarted).
    void disconnect();
    // A prompt that a call gave up on is still open; during a call only. Another one would queue
    // behind it and show up when the person ends the first.
    bool promptLeftOpen();

    GMainContext* context_;
    SecretService* service_ = nullptr;
    // The unique bus name of the daemon that service_'s session lives in.
    std::string serviceOwner_;
    // The step waiting on that prompt; it expires when the prompt ends.
    std::weak_ptr<void> leftOpen_;
    std::chrono::milliseconds timeLimit_;
    bool waitForUnlock_ = false;
};

} // namespace halvio
