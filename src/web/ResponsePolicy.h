#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvio::web {

// The sign-in expiry text, shown on the sign-in screen after the business refused the key.
inline constexpr std::string_view signInExpiredText =
    "That sign-in no longer works. Sign in again with your email.";

struct NavigationResponse {
    std::string address;
    // The main frame's own document (not a sub-frame, not a sub-resource).
    bool mainFrame = false;
    // Nothing for a response that is not HTTP (data:, blob:, about:).
    std::optional<int> httpStatus;
    // The engine can show the response's type.
    bool canShow = true;
    // The server asks for the response to be saved (Content-Disposition: attachment).
    bool attachment = false;
};

enum class ResponseVerdict {
    Allow,
    Download,
    // The business refused the key: cancel, then sign out with the expiry text.
    CancelAndSignOut,
    // A main-frame page of another host that got as far as its response: cancel and hand the
    // address to the browser.
    CancelAndHandOff,
};

ResponseVerdict decideResponse(const NavigationResponse& response, std::string_view businessHost);

} // namespace halvio::web
