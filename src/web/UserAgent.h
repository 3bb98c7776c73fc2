#pragma once

#include <string>
#include <string_view>

namespace halvio::web {

// How the business web app recognises the desktop program.
inline constexpr std::string_view applicationNameForUserAgent = "HalvioMac/1.0 Version/17.0 Safari/605.1.15";

// The engine's user agent with its own trailing "Version/… Safari/…" tokens replaced by the
// application name, so the page sees those tokens once, at the end.
std::string userAgentFor(std::string_view engineUserAgent);

} // namespace halvio::web
