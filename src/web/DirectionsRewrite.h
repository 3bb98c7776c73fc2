#pragma once

#include <string>
#include <string_view>

namespace halvio::web {

// The public web host of Google Maps' directions pages.
inline constexpr std::string_view googleMapsHost = "www.google.com";

// A map app's address (comgooglemaps:, waze:) as a Google Maps directions page for the browser:
// the destination is the first of "daddr", "q" or "destination" in the query, else empty.
std::string directionsAddress(std::string_view mapAppAddress);

} // namespace halvio::web
