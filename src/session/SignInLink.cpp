/*
 * Checks text against the rules for a sign-in link and rebuilds the link from the checked host and
 * key. The text is trimmed and parsed, then scheme, host and key are tested in turn, and the first
 * failure gives nothing. Whatever else the address held, such as a path or other query values, is
 * left out of the result.
 */
#include "session/SignInLink.h"

#include "text/Unicode.h"

#include <algorithm>
#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

namespace halvio {

namespace {

// Changes ASCII letters only; non-ASCII bytes stay as they are, so isHostName() rejects them.
std::string lowercaseAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// The host goes back into a link as text, so a decoded host with URL delimiters in it
// ("evil.example%2F.acme…") must not pass for a business host.
bool isHostName(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

std::optional<std::string> businessKey(const Url& url) {
    auto key = url.firstQueryValue("key");
    if (!key)
        return std::nullopt;
    // Counts graphemes, not bytes: eight two-byte letters count as 8 and are too short. Text that
    // gives no count is refused.
    const auto length = text::graphemeCount(*key);
    if (!length || *length < SignInLink::minimumKeyLength)
        return std::nullopt;
    return key;
}

} // namespace

std::optional<Url> SignInLink::parse(std::string_view text, std::string_view serviceDomain) {
    const auto url = Url::parse(text::trimWhitespaceAndNewlines(text));
    if (!url || url->scheme() != "https")
        return std::nullopt;
    const auto decodedHost = url->host();
    if (!decodedHost)
        return std::nullopt;
    const auto host = lowercaseAscii(*decodedHost);
    const std::string domain = std::string(".") + std::string(serviceDomain);
    // With the domain example.com, acme.example.com passes, while example.com lacks the leading
    // dot and .example.com has nothing before it.
    if (!isHostName(host) || !host.ends_with(domain) || host.size() == domain.size())
        return std::nullopt;
    if (host == "www" + domain || host == "admin" + domain)
        return std::nullopt;
    const auto key = businessKey(*url);
    if (!key)
        return std::nullopt;
    // Encoding keeps a character such as & in the key from starting another parameter: a&b becomes
    // a%26b.
    return Url::parse("https://" + host +
                      "/?key=" + boost::urls::encode(*key, boost::urls::unreserved_chars));
}

std::string SignInLink::refusalText(std::string_view serviceDomain) {
    return "That isn't a Halvio sign-in link. It looks like https://yourbusiness." +
           std::string(serviceDomain) + "/?key=\u2026 and comes in your welcome message.";
}

} // namespace halvio
