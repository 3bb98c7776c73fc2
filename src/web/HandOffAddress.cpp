/*
 * Writes web addresses in the private-scheme form and reads them back. Reading checks the size,
 * scheme, secret, encoding and finally the decoded address, and gives nothing at the first check
 * that fails.
 */
#include "web/HandOffAddress.h"

#include "web/Address.h"

#include <algorithm>
#include <boost/url/encode.hpp>
#include <boost/url/pct_string_view.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

namespace halvio::web {

namespace {

// Compares every character, so the time taken tells nothing about how much of a guess was right.
bool sameSecret(std::string_view given, std::string_view secret) {
    // The loop below indexes both texts by the length of `given`, so the sizes must match first.
    if (given.size() != secret.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t index = 0; index < given.size(); ++index)
        difference |= static_cast<unsigned char>(given[index] ^ secret[index]);
    return difference == 0;
}

} // namespace

bool isWebAddress(std::string_view address) {
    if (address.empty() || address.size() > handOffAddressLimit)
        return false;
    // The engine writes addresses in printable ASCII, escaping the rest.
    if (!std::all_of(address.begin(), address.end(), [](char c) { return c > ' ' && c < '\x7f'; }))
        return false;
    const auto scheme = schemeOf(address);
    return (scheme == "http" || scheme == "https") && !hostOf(address).empty();
}

// Does not check `address`; that is left to the reading side. The secret must hold no slash,
// because reading ends it at the first one.
std::string handOffAddress(std::string_view address, std::string_view secret) {
    return std::string(handOffScheme) + ":" + std::string(secret) + "/" +
           boost::urls::encode(address, boost::urls::unreserved_chars);
}

std::optional<std::string> handedOffAddress(std::string_view schemeAddress, std::string_view secret) {
    // The longest form possible: the 2 is for the colon and the slash, and an escape such as %2F
    // takes 3 characters for one.
    if (secret.empty() ||
        schemeAddress.size() > handOffScheme.size() + secret.size() + 2 + 3 * handOffAddressLimit)
        return std::nullopt;
    const std::string prefix = std::string(handOffScheme) + ":";
    if (!schemeAddress.starts_with(prefix))
        return std::nullopt;
    const auto rest = schemeAddress.substr(prefix.size());
    // Slashes of the carried address are written as %2F, so the first raw one ends the secret.
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos || !sameSecret(rest.substr(0, slash), secret))
        return std::nullopt;
    const auto encoded = rest.substr(slash + 1);
    // Exactly what the extension writes: unreserved characters and escapes, nothing raw.
    const bool onlyEncoded = std::all_of(encoded.begin(), encoded.end(),
                                         [](char c) { return c == '%' || boost::urls::unreserved_chars(c); });
    if (!onlyEncoded)
        return std::nullopt;
    // Refuses a broken escape, such as a % without two hex digits after it.
    const auto escapes = boost::urls::make_pct_string_view(encoded);
    if (!escapes)
        return std::nullopt;
    // The test needs the decoded text: %0A passes the checks above but decodes to a line break,
    // which isWebAddress() refuses.
    std::string address = escapes->decode();
    if (!isWebAddress(address))
        return std::nullopt;
    return address;
}

} // namespace halvio::web
