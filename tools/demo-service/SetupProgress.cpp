/*
 * Tracks each set-up by its token: start() opens it, poll() counts towards ready, and built()
 * records the subdomain that later polls return.
 */
#include "SetupProgress.h"

#include "Businesses.h"

namespace halvio::demo {

std::string SetupProgress::start(const std::string& email, Clock::time_point now) {
    auto token = "setup-" + Businesses::freshKey();
    setups_[token] = Setup{email, now + lifetime, 0, std::nullopt};
    return token;
}

SetupProgress::Poll SetupProgress::poll(std::string_view token, Clock::time_point now) {
    const auto it = setups_.find(token);
    if (it == setups_.end())
        return {};
    Setup& setup = it->second;
    // A finished set-up keeps answering with its business, however late.
    if (!setup.subdomain && now >= setup.until)
        return {State::Expired, setup.email, std::nullopt};
    // Compares before counting: with 3 pending polls, calls one to three are pending and the
    // fourth is ready. Ready can come without a subdomain until built() is called.
    const bool ready = setup.polls++ >= pendingPolls_;
    return {ready ? State::Ready : State::Pending, setup.email, setup.subdomain};
}

void SetupProgress::built(std::string_view token, std::string subdomain) {
    const auto it = setups_.find(token);
    if (it != setups_.end())
        it->second.subdomain = std::move(subdomain);
}

} // namespace halvio::demo
