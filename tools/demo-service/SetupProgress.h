#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace halvio::demo {

// New businesses being "built": a set-up token answers pending for a few polls, then ready.
class SetupProgress {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes lifetime{30};

    enum class State { Unknown, Expired, Pending, Ready };
    struct Poll {
        State state = State::Unknown;
        std::string email;
        std::optional<std::string> subdomain; // once built
    };

    explicit SetupProgress(int pendingPolls) : pendingPolls_(pendingPolls) {}

    std::string start(const std::string& email, Clock::time_point now);
    // Counts one poll of `token`.
    Poll poll(std::string_view token, Clock::time_point now);
    void built(std::string_view token, std::string subdomain);

private:
    struct Setup {
        std::string email;
        Clock::time_point until;
        int polls = 0;
        std::optional<std::string> subdomain;
    };
    int pendingPolls_;
    std::map<std::string, Setup, std::less<>> setups_;
};

} // namespace halvio::demo
