#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halvio::web {

// The program's private scheme for main-frame loads of other hosts that its web process extension
// turned away before any request was made: `halvio-handoff:<secret>/<the address, percent-encoded>`.
// The secret is the program's for one run and known to its extension only, so a page that loads
// such an address cannot have the program hand off an address of its choosing.
inline constexpr std::string_view handOffScheme = "halvio-handoff";
// Longer addresses are never handed off: far more than a browser takes on its command line.
inline constexpr std::size_t handOffAddressLimit = 64 * 1024;

// An http or https address with a host, in printable ASCII and within the limit: the only kind
// handed off this way.
bool isWebAddress(std::string_view address);

// The private-scheme form of `address`.
std::string handOffAddress(std::string_view address, std::string_view secret);

// The web address that `schemeAddress` carries; nothing unless it is the private scheme's exact
// form with `secret` (never an empty one) and carries a web address.
std::optional<std::string> handedOffAddress(std::string_view schemeAddress, std::string_view secret);

} // namespace halvio::web
