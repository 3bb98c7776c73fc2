/*
 * Checks the decision on a navigation the engine reports: let it go on, turn it into a download,
 * or cancel it, with or without an address to hand off. decideNavigation goes by the scheme and,
 * for http and https, by the host, the link click and the target frame. For comgooglemaps and waze
 * the address handed off is a rewritten one, which the last suite checks alone through
 * directionsAddress. The tables build most input with to, clickTo and downloadOf and compare whole
 * verdicts.
 */
#include "web/NavigationPolicy.h"

#include "web/DirectionsRewrite.h"

#include <gtest/gtest.h>
#include <ostream>

namespace halvio::web {
// Stands in halvio::web, the namespace of NavigationVerdict, because googletest finds PrintTo by
// the namespace of its argument.
void PrintTo(const NavigationVerdict& verdict, std::ostream* out) {
    // Indexed by the enum's value, so these names have to follow the order of Kind's enumerators.
    static constexpr const char* kinds[] = {"Allow", "Cancel", "Download"};
    *out << kinds[static_cast<int>(verdict.kind)];
    if (verdict.handOff)
        *out << " + hand off " << *verdict.handOff;
}
} // namespace halvio::web

namespace {

using halvio::web::NavigationAction;
using halvio::web::NavigationVerdict;
using halvio::web::TargetFrame;
using Kind = NavigationVerdict::Kind;

constexpr std::string_view business = "acme.halvio.example";

const NavigationVerdict allow{Kind::Allow, std::nullopt};
const NavigationVerdict download{Kind::Download, std::nullopt};
const NavigationVerdict cancel{Kind::Cancel, std::nullopt};
// A hand-off is a Cancel that also carries an address: the view itself does not follow it.
NavigationVerdict handOff(std::string address) {
    return {Kind::Cancel, std::move(address)};
}
// Takes the destination already percent-encoded and adds it as it is, so a case checks the exact
// encoding.
std::string directions(const std::string& encodedDestination) {
    return "https://www.google.com/maps/dir/?api=1&destination=" + encodedDestination;
}

struct NavigationCase {
    const char* name;
    NavigationAction action;
    NavigationVerdict verdict;
};

void PrintTo(const NavigationCase& c, std::ostream* out) {
    *out << c.name;
}

// A plain navigation as the engine reports it: no link click, no download, frame unknown.
NavigationAction to(std::string address, TargetFrame target = TargetFrame::Unknown) {
    return {std::move(address), false, false, target};
}
// Differs from `to` in one flag, and that flag alone makes another host leave a sub-frame.
NavigationAction clickTo(std::string address, TargetFrame target = TargetFrame::Unknown) {
    return {std::move(address), true, false, target};
}
// The flag only asks for a download: another host in the main frame is handed off all the same.
NavigationAction downloadOf(std::string address, TargetFrame target = TargetFrame::Unknown) {
    return {std::move(address), false, true, target};
}

class NavigationCases : public ::testing::TestWithParam<NavigationCase> {};

TEST_P(NavigationCases, DecidesWhereTheAddressGoes) {
    EXPECT_EQ(halvio::web::decideNavigation(GetParam().action, business), GetParam().verdict);
}

// Schemes are matched without regard to case, but a mailto address goes on as written, capitals
// included, and even with a raw space that a strict parser would refuse. comgooglemaps and waze
// are rewritten: "?saddr=A&daddr=B" becomes a directions page for B. blob and data stay in the
// view or download, and about:blank stays. file, javascript and ftp are cancelled with nothing
// handed off, even on a link click, while webcal is handed off without one.
INSTANTIATE_TEST_SUITE_P(
    Schemes, NavigationCases,
    ::testing::Values(
        NavigationCase{"noAddress", {std::nullopt, true, false, TargetFrame::Main}, cancel},
        NavigationCase{"noScheme", to("acme.halvio.example/jobs"), cancel},
        NavigationCase{"tel", clickTo("tel:+15551234567"), handOff("tel:+15551234567")},
        NavigationCase{"sms", clickTo("sms:+15551234567"), handOff("sms:+15551234567")},
        NavigationCase{"mailto", clickTo("mailto:ann@example.com"), handOff("mailto:ann@example.com")},
        NavigationCase{"mailtoInCapitalsHandedOffUnchanged", clickTo("MAILTO:Ann@Example.com?subject=Hi"),
                       handOff("MAILTO:Ann@Example.com?subject=Hi")},
        NavigationCase{"mailtoNoStrictParserAccepts", clickTo("mailto:ann smith@example.com"),
                       handOff("mailto:ann smith@example.com")},
        NavigationCase{"maps", clickTo("maps:?daddr=Paris"), handOff("maps:?daddr=Paris")},
        NavigationCase{"facetime", clickTo("facetime:ann@example.com"), handOff("facetime:ann@example.com")},
        NavigationCase{"facetimeAudio", clickTo("facetime-audio:+1555"), handOff("facetime-audio:+1555")},
        NavigationCase{"webcal", to("webcal://acme.halvio.example/cal.ics"),
                       handOff("webcal://acme.halvio.example/cal.ics")},
        NavigationCase{"imessage", clickTo("imessage:ann@example.com"), handOff("imessage:ann@example.com")},
        NavigationCase{"comgooglemapsToDirections", clickTo("comgooglemaps://?saddr=A&daddr=B"),
                       handOff(directions("B"))},
        NavigationCase{"wazeInCapitals", clickTo("WAZE://?q=Cafe"), handOff(directions("Cafe"))},
        NavigationCase{"blob", to("blob:https://acme.halvio.example/0b9c"), allow},
        NavigationCase{"blobDownload", downloadOf("blob:https://acme.halvio.example/0b9c"), download},
        NavigationCase{"dataNoStrictParserAccepts", to("data:text/html,<p>quote</p>"), allow},
        NavigationCase{"dataDownload", downloadOf("data:text/csv,a,b"), download},
        NavigationCase{"about", to("about:blank", TargetFrame::Main), allow},
        NavigationCase{"fileCancelledNotHandedOff", clickTo("file:///etc/passwd"), cancel},
        NavigationCase{"scriptCancelled", clickTo("javascript:alert(1)"), cancel},
        NavigationCase{"ftpCancelled", clickTo("ftp://files.example.com/a"), cancel}),
    [](const auto& test) { return std::string(test.param.name); });

// The host has to equal the business host: a subdomain of it, its parent domain and a longer name
// that begins with it all count as other hosts. Letter case, a port and http in place of https
// make no difference. Another host is handed off on a link click or when it targets the main frame
// or a new window; in a sub-frame, or with no frame known, it is allowed without a click, so
// embedded pages can load.
INSTANTIATE_TEST_SUITE_P(
    Hosts, NavigationCases,
    ::testing::Values(
        NavigationCase{"business", clickTo("https://acme.halvio.example/jobs", TargetFrame::Main), allow},
        NavigationCase{"businessOverHttp", clickTo("http://acme.halvio.example/jobs"), allow},
        NavigationCase{"businessInCapitals", to("https://ACME.Halvio.Example/"), allow},
        NavigationCase{"businessWithPort", to("https://acme.halvio.example:8443/"), allow},
        // The engine leaves such characters raw; a strict URL parser refuses them.
        NavigationCase{"businessWithRawCharactersLink",
                       clickTo("https://acme.halvio.example/a|b^c/[1]?q={x}#one#two"), allow},
        NavigationCase{"otherHostWithRawCharactersLink", clickTo("https://example.com/a|b?q={x}"),
                       handOff("https://example.com/a|b?q={x}")},
        NavigationCase{"businessDownload", downloadOf("https://acme.halvio.example/quote.pdf"), download},
        NavigationCase{"businessNewWindow", to("https://acme.halvio.example/q/1", TargetFrame::NewWindow),
                       allow},
        NavigationCase{"otherSubdomainLink", clickTo("https://globex.halvio.example/"),
                       handOff("https://globex.halvio.example/")},
        NavigationCase{"longerHostLink", clickTo("https://eu.acme.halvio.example/"),
                       handOff("https://eu.acme.halvio.example/")},
        NavigationCase{"shorterHostLink", clickTo("https://halvio.example/"),
                       handOff("https://halvio.example/")},
        NavigationCase{"lookalikeHostLink", clickTo("https://acme.halvio.example.evil.test/"),
                       handOff("https://acme.halvio.example.evil.test/")},
        NavigationCase{"otherHostMainFrame", to("https://example.com/", TargetFrame::Main),
                       handOff("https://example.com/")},
        NavigationCase{"otherHostNewWindow", to("https://example.com/", TargetFrame::NewWindow),
                       handOff("https://example.com/")},
        NavigationCase{"otherHostDownloadInMainFrameStillLeaves",
                       downloadOf("https://example.com/a.pdf", TargetFrame::Main),
                       handOff("https://example.com/a.pdf")},
        NavigationCase{"linkInSubFrame", clickTo("https://example.com/", TargetFrame::Sub),
                       handOff("https://example.com/")},
        NavigationCase{"subFrameWithoutLink", to("https://maps.example.com/embed", TargetFrame::Sub), allow},
        // The engine names no frame here: the web process's extension applies the main-frame
        // rule before the request, and the response after it.
        NavigationCase{"unknownFrameWithoutLink", to("https://maps.example.com/embed"), allow}),
    [](const auto& test) { return std::string(test.param.name); });

struct DirectionsCase {
    const char* name;
    std::string address;
    std::string destination; // as encoded in the directions page
};

void PrintTo(const DirectionsCase& c, std::ostream* out) {
    *out << c.name;
}

class DirectionsCases : public ::testing::TestWithParam<DirectionsCase> {};

// An address with no usable destination still gives a directions page, with the destination left
// empty, and not an empty result.
TEST_P(DirectionsCases, RewritesIntoAGoogleMapsDirectionsPage) {
    EXPECT_EQ(halvio::web::directionsAddress(GetParam().address), directions(GetParam().destination));
}

// The first query item named q, daddr or destination wins, in the order of the query:
// "q=Cafe&daddr=Home" gives Cafe. A match without a value ends the search too, so "daddr&q=Cafe"
// gives an empty destination. saddr and ll are passed over, and a raw space spoils the whole
// address, which also gives an empty one. In reservedCharacters the text is decoded to "1 Main St
// Suite & Co=+1" and encoded again, so the bare "+" ends as %20 while %2B stays %2B.
INSTANTIATE_TEST_SUITE_P(
    Destinations, DirectionsCases,
    ::testing::Values(DirectionsCase{"daddrAfterSaddr", "comgooglemaps://?saddr=A&daddr=B", "B"},
                      DirectionsCase{"qBeforeDaddr", "comgooglemaps://?q=Cafe&daddr=Home", "Cafe"},
                      DirectionsCase{"destinationItem", "waze://?destination=Paris&daddr=Rome", "Paris"},
                      DirectionsCase{"wazeWithoutDestination", "waze://?ll=45.5,-73.6&navigate=yes", ""},
                      DirectionsCase{"noQuery", "comgooglemaps://", ""},
                      DirectionsCase{"emptyQueryBeforeFragment", "comgooglemaps://?#daddr=B", ""},
                      DirectionsCase{"namesAreCaseSensitive", "comgooglemaps://?DADDR=B", ""},
                      DirectionsCase{"firstMatchWithoutValue", "comgooglemaps://?daddr&q=Cafe", ""},
                      DirectionsCase{"unparseable", "comgooglemaps://?daddr=1 Main St", ""},
                      // Read as a form ('+' is a space), then everything outside the unreserved set is
                      // encoded again: an encoded '+' or '&' stays part of the destination.
                      DirectionsCase{"plusIsASpace", "comgooglemaps://?daddr=John+F.+Kennedy+Airport",
                                     "John%20F.%20Kennedy%20Airport"},
                      DirectionsCase{"reservedCharacters",
                                     "comgooglemaps://?daddr=1%20Main%20St+Suite%20%26%20Co%3D%2B1",
                                     "1%20Main%20St%20Suite%20%26%20Co%3D%2B1"},
                      DirectionsCase{"nonAscii", "comgooglemaps://?daddr=Z%C3%BCrich", "Z%C3%BCrich"}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
