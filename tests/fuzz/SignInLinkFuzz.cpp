// Sign-in links typed or pasted by the user and halvio:// addresses handed in by the desktop.

#include "FuzzCheck.h"
#include "FuzzPlatform.h"
#include "platform/BuildSettings.h"
#include "session/Session.h"
#include "session/SignInLink.h"
#include "text/Unicode.h"

#include <algorithm>
#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <utility>

using halvio::Session;
using halvio::SignInLink;
using halvio::Url;
using halvio::fuzz::require;

namespace {

const std::string domain(halvio::build::serviceDomain);
// The business every signed-in check starts from; hand-offs are judged by whether they name this
// host and this key.
const std::string signedInLink = "https://acme." + domain + "/?key=abcdefghijklmnop";

// Everything a normalised link promises, read back from its own parts.
void checkNormalised(const Url& link) {
    // Applied to links fresh from the parser and to those the session holds, so both must meet the
    // same rules.
    require(link.scheme() == "https", "a link is https");
    const auto host = link.host();
    require(host.has_value(), "a link has a host");
    require(std::all_of(host->begin(), host->end(),
                        [](char c) {
                            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
                        }),
            "the host is a lower-case host name");
    // The size test rules out a host that is only a dot and the domain, with no business name in
    // front.
    require(host->size() > domain.size() + 1 && host->ends_with("." + domain),
            "the host is a subdomain of the service domain");
    require(*host != "www." + domain && *host != "admin." + domain, "the host is a business host");
    const auto parts = link.components();
    require(!parts.has_userinfo() && !parts.has_port() && !parts.has_fragment() && parts.path() == "/",
            "nothing but host and key");
    const auto items = link.queryItems();
    // The count is tested first, so `items[0]` is read only when it exists. An item without a
    // value fails too.
    require(items.size() == 1 && items[0].name == "key" && items[0].value, "exactly one key");
    // Length is counted in graphemes, not bytes: an "e" followed by a combining accent is one. An
    // empty count fails the check.
    const auto length = halvio::text::graphemeCount(*items[0].value);
    require(length && *length >= SignInLink::minimumKeyLength, "the key is long enough");
    // Parsing is idempotent: a link that was stored and read back must not turn into a different
    // one.
    require(SignInLink::parse(link.text(), domain) == link, "a normalised link parses to itself");
}

// Changes A to Z only, whatever the locale, and leaves the bytes of other characters alone: "ACME"
// becomes "acme".
std::string lowercaseAscii(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Refused text ends the check here; what a refusal does to the session is tested in
// `checkHandOff`.
void checkLink(std::string_view text) {
    const auto link = SignInLink::parse(text, domain);
    if (!link)
        return;
    checkNormalised(*link);
    // The link keeps what it was given: its host and its exact key.
    const auto given = Url::parse(halvio::text::trimWhitespaceAndNewlines(text));
    require(given.has_value(), "an accepted link was an address");
    require(given->host() && lowercaseAscii(*given->host()) == link->host(), "the host is kept");
    // `firstQueryValue` gives decoded values, so the link may be escaped differently as long as
    // the key itself is the same.
    require(given->firstQueryValue("key") == link->firstQueryValue("key"), "the key is kept exactly");
}

// The state the desktop's hand-off may change, to tell what it did.
struct State {
    std::optional<Url> appURL;
    std::optional<Url> pendingSwitch;
    std::optional<std::string> message;
    std::optional<std::string> stored;

    // Compares all fields, so "changes nothing" covers the stored credential as well as what the
    // session shows.
    friend bool operator==(const State&, const State&) = default;
};

// The credential is read from the fake secret store, not from the session, so a link opened but
// not stored shows up as a difference.
State stateOf(const Session& session, halvio::fuzz::FuzzPlatform& fakes) {
    return {session.appURL(), session.pendingSwitch(), session.message(),
            fakes.secrets->lookup(halvio::build::keychainService, Session::credentialAccount)};
}

// Holds for any state after a hand-off. Without an open link the stored value is not looked at
// here; the signed-out refusal in `checkHandOff` does that.
void checkInvariants(const State& state) {
    if (state.appURL) {
        checkNormalised(*state.appURL);
        require(state.stored == std::string(state.appURL->text()), "the open link is the stored one");
    }
    if (state.pendingSwitch) {
        checkNormalised(*state.pendingSwitch);
        // A pending switch also needs an open link, as there is otherwise no business to switch
        // from.
        require(state.appURL && state.pendingSwitch->host() != state.appURL->host(),
                "a switch is asked only for another business");
    }
}

// The state before and after handing `address` to a computer signed in to Acme; the state after
// already checked against the invariants.
std::pair<State, State> handToSignedIn(const Url& address) {
    halvio::fuzz::FuzzPlatform fakes;
    auto& session = Session::shared();
    require(session.signIn(signedInLink), "the signed-in link is a link");
    // Taken after signing in, so the pair differs only by what `handle` did.
    const auto before = stateOf(session, fakes);
    session.handle(address);
    const auto after = stateOf(session, fakes);
    checkInvariants(after);
    return {before, after};
}

// The link text handed over in a halvio://signin address, on a signed-out and a signed-in computer.
void checkHandOff(std::string_view linkText) {
    // Everything but unreserved characters is escaped, so the link's own separators stay inside
    // the one parameter: "a&b" travels as "a%26b".
    const auto address =
        Url::parse("halvio://signin?link=" + boost::urls::encode(linkText, boost::urls::unreserved_chars));
    require(address.has_value(), "an encoded hand-off is an address");
    require(address->firstQueryValue("link") == std::string(linkText),
            "the hand-off carries the link exactly");
    // The session's own verdict on the bare text decides which outcome both computers below must
    // show.
    const auto expected = Session::parse(linkText);
    {
        // The block ends the life of these fakes before `handToSignedIn` makes its own.
        halvio::fuzz::FuzzPlatform fakes;
        auto& session = Session::shared();
        session.handle(*address);
        const auto after = stateOf(session, fakes);
        checkInvariants(after);
        if (expected) {
            require(after.appURL == expected && !after.message, "a signed-out computer opens the link");
        } else {
            require(!after.appURL && after.message == Session::refusalText() && !after.stored,
                    "a signed-out computer refuses what is no link");
        }
    }
    {
        const auto [before, after] = handToSignedIn(*address);
        // An empty `expected` is settled here, so the branches below can follow it. For the link
        // already open, not even a message may appear.
        if (!expected || expected == before.appURL) {
            require(after == before, "no link, or the open one, changes nothing");
        } else if (expected->host() == before.appURL->host()) {
            // Same host but another key, such as a renewed one: it replaces the open link without
            // a question.
            require(after.appURL == expected && !after.pendingSwitch, "a new key of the same business opens");
        } else {
            // The open link stays as it is until the user agrees; the new one only waits in
            // `pendingSwitch`.
            require(after.appURL == before.appURL && after.pendingSwitch == expected,
                    "another business asks first");
        }
    }
}

// The whole input as the address the desktop hands over.
void checkAddress(std::string_view text) {
    const auto address = Url::parse(text);
    if (!address)
        return;
    const auto [before, after] = handToSignedIn(*address);
    // Tests one direction only: an address of the right shape may still change nothing, for
    // instance when its link is refused.
    if (address->scheme() != "halvio" || address->host() != "signin" || !address->firstQueryValue("link"))
        require(after == before, "only a halvio://signin address with a link does anything");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = halvio::fuzz::text(data, size);
    checkLink(text);
    checkHandOff(text);
    checkAddress(text);
    return 0;
}
