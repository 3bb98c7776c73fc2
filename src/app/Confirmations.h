#pragma once

#include "platform/Url.h"

#include <optional>
#include <string>
#include <string_view>

namespace halvio::app {

// The texts of the two questions the window asks over either screen.
namespace switchBusiness {
inline constexpr std::string_view title = "Switch business?";
inline constexpr std::string_view confirm = "Switch";
inline constexpr std::string_view cancel = "Stay";
// Names the business now open and the one the opened link is for.
std::string message(const std::optional<Url>& current, const std::optional<Url>& pending);
} // namespace switchBusiness

namespace signOut {
inline constexpr std::string_view title = "Sign out of Halvio on this Mac?";
inline constexpr std::string_view message =
    "Your records stay safe on the server. Sign back in any time with your email and a 6-digit code.";
inline constexpr std::string_view confirm = "Sign Out";
inline constexpr std::string_view cancel = "Cancel";
} // namespace signOut

} // namespace halvio::app
