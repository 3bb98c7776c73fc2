/*
 * Keeps sign-in codes in memory by address, from issue() to the check() that uses them up. Expired
 * codes are dropped when next checked, not by a timer.
 */
#include "SignInCodes.h"

#include <algorithm>
#include <cstdio>
#include <glib.h>

namespace halvio::demo {

bool SignInCodes::wellFormed(std::string_view email) {
    const auto at = email.find('@');
    if (email.size() < 6 || email.size() > 254 || at == 0 || at == std::string_view::npos ||
        email.find('@', at + 1) != std::string_view::npos)
        return false;
    const auto domain = email.substr(at + 1);
    const auto dot = domain.find('.');
    // An empty domain has no dot, so it is turned away before back() could read it.
    if (dot == 0 || dot == std::string_view::npos || domain.back() == '.')
        return false;
    return std::all_of(email.begin(), email.end(), [](char c) {
        return g_ascii_islower(c) || g_ascii_isdigit(c) ||
               std::string_view("@._%+-").find(c) != std::string_view::npos;
    });
}

std::string SignInCodes::issue(const std::string& email, Clock::time_point now) {
    char code[7];
    // The upper bound is exclusive; 42 becomes "000042", which with its terminator fills the
    // buffer.
    std::snprintf(code, sizeof code, "%06d", static_cast<int>(g_random_int_range(0, 1000000)));
    // A new code replaces the old one and resets its wrong tries.
    issued_[email] = Issued{code, now + lifetime, 0};
    return code;
}

SignInCodes::Check SignInCodes::check(const std::string& email, std::string_view code,
                                      Clock::time_point now) {
    const auto it = issued_.find(email);
    if (it == issued_.end())
        return Check::NoCode;
    if (now >= it->second.until) {
        issued_.erase(it);
        return Check::Expired;
    }
    if (it->second.code != code) {
        // The fifth wrong try still answers Wrong; the next finds NoCode.
        if (++it->second.wrong >= wrongTries)
            issued_.erase(it);
        return Check::Wrong;
    }
    issued_.erase(it);
    return Check::Right;
}

} // namespace halvio::demo
