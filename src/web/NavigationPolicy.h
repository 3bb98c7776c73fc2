#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace halvio::web {

// Schemes handed to the desktop unchanged.
inline constexpr std::array<std::string_view, 8> handedOffSchemes = {
    "tel", "sms", "mailto", "maps", "facetime", "facetime-audio", "webcal", "imessage"};
// Map apps' schemes, rewritten into a directions page in the browser.
inline constexpr std::array<std::string_view, 2> directionsSchemes = {"comgooglemaps", "waze"};
// Content that lives in the page itself.
inline constexpr std::array<std::string_view, 2> inlineDataSchemes = {"blob", "data"};

// Where a navigation loads. The engine cannot always tell a main-frame load from a sub-frame one
// when it asks; then the web process extension applies the main-frame rule for other hosts
// before the request (decideRequest), and the response is checked once more.
enum class TargetFrame { Main, Sub, NewWindow, Unknown };

struct NavigationAction {
    // Nothing when the request carries no address.
    std::optional<std::string> address;
    bool linkActivated = false;
    bool shouldPerformDownload = false;
    TargetFrame target = TargetFrame::Unknown;
};

struct NavigationVerdict {
    enum class Kind { Allow, Cancel, Download };
    Kind kind;
    // An address for the desktop's default application; the navigation itself is cancelled.
    std::optional<std::string> handOff;

    friend bool operator==(const NavigationVerdict&, const NavigationVerdict&) = default;
};

// Which addresses load in the program, which leave it, which become downloads.
NavigationVerdict decideNavigation(const NavigationAction& action, std::string_view businessHost);

} // namespace halvio::web
