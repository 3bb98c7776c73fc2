#include "web/Address.h"

#include <algorithm>

namespace halvio::web {

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string lowercaseAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return lower;
}

} // namespace

std::string schemeOf(std::string_view address) {
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), followed by ':'.
    const auto colon = address.find(':');
    // A scheme needs a letter first, so ":a" and "1a:b" have none, while "MAILTO:a b" gives
    // "mailto".
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(address.front()))
        return {};
    const auto scheme = address.substr(0, colon);
    // Rejects a colon that comes later in the address: "example/a:b" has a '/' before it.
    const bool wellFormed = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
    return wellFormed ? lowercaseAscii(scheme) : std::string{};
}

std::string hostOf(std::string_view address) {
    // Only the scheme and the authority need to parse: the engine leaves characters such as '|',
    // '^' or '{' raw in paths and queries, which a strict parser refuses.
    if (const auto colon = address.find(':');
        colon != std::string_view::npos && address.substr(colon, 3) == "://")
        address = address.substr(0, address.find_first_of("/?#", colon + 3));
    const auto url = Url::parse(address);
    if (!url)
        return {};
    return lowercaseAscii(url->host().value_or(""));
}

std::string businessHostOf(const Url& businessAddress) {
    return lowercaseAscii(businessAddress.host().value_or(""));
}

} // namespace halvio::web
