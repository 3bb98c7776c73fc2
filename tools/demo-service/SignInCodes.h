#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace halvio::demo {

// The 6-digit codes the service "e-mails": one live code per address, for a limited time and a
// limited number of wrong tries.
class SignInCodes {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes lifetime{10};
    static constexpr int wrongTries = 5;

    enum class Check { Right, Wrong, Expired, NoCode };

    // Lower-case addresses of the usual characters only, so that one can name a file.
    static bool wellFormed(std::string_view email);

    std::string issue(const std::string& email, Clock::time_point now);
    // A right code is used up; so is one tried wrongly too often.
    Check check(const std::string& email, std::string_view code, Clock::time_point now);

private:
    struct Issued {
        std::string code;
        Clock::time_point until;
        int wrong = 0;
    };
    std::map<std::string, Issued, std::less<>> issued_;
};

} // namespace halvio::demo
