/*
 * Checks the round trip that carries a web address inside an opaque one. handOffAddress packs the
 * escaped address behind the halvio-handoff scheme, a secret and a slash; handedOffAddress takes
 * it out again and gives nothing unless the secret, the shape, the escaping and the address itself
 * all pass. Some refused cases build their text by hand, through carrying, to break one of those
 * rules.
 */
#include "web/HandOffAddress.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using halvio::web::handedOffAddress;
using halvio::web::handOffAddress;
using halvio::web::handOffAddressLimit;

constexpr std::string_view secret = "4f18a91368dc517b3a43a90fde46b579";

TEST(HandOffAddress, CarriesTheAddressAndGivesItBackWithTheSecret) {
    // The escapes already in these addresses have to survive: "%20" must come back as those three
    // characters and not as a space.
    for (const std::string address :
         {"https://pay.example.com/checkout", "http://pay.example.com:8080/a/b?x=1&y=%20z#part",
          "https://example.com/a|b?q={x}", "https://xn--caf-dma.example/men%C3%BC", "https://[::1]:8443/"}) {
        const auto carried = handOffAddress(address, secret);
        EXPECT_TRUE(carried.starts_with("halvio-handoff:" + std::string(secret) + "/")) << carried;
        // 15 is the length of "halvio-handoff:" and the 1 is the slash, so the search starts at
        // the escaped address.
        EXPECT_EQ(carried.find_first_of("/?#:", 15 + secret.size() + 1), std::string::npos)
            << "one opaque segment: " << carried;
        EXPECT_EQ(handedOffAddress(carried, secret), address);
    }
}

TEST(HandOffAddress, TheLimitIsOnTheAddressNotOnItsEscapedForm) {
    const std::string start = "https://pay.example.com/";
    // Exactly at the limit: the padding is the limit less the 24 characters of `start`. One more
    // "a" has to be refused.
    const std::string longest = start + std::string(handOffAddressLimit - start.size(), 'a');
    EXPECT_EQ(handedOffAddress(handOffAddress(longest, secret), secret), longest);
    EXPECT_EQ(handedOffAddress(handOffAddress(longest + "a", secret), secret), std::nullopt);
    // Every '/' takes three characters once escaped.
    const std::string slashes = start + std::string(handOffAddressLimit - start.size(), '/');
    EXPECT_EQ(handedOffAddress(handOffAddress(slashes, secret), secret), slashes);
}

struct RefusedCase {
    const char* name;
    std::string text;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

std::string nameOf(const ::testing::TestParamInfo<RefusedCase>& info) {
    return info.param.name;
}

// Puts the payload in as given, without escaping it, so a case can hold an escape that is cut
// short or a raw address.
std::string carrying(std::string_view encoded, std::string_view withSecret = secret) {
    return "halvio-handoff:" + std::string(withSecret) + "/" + std::string(encoded);
}

class RefusedCases : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCases, GiveNothing) {
    EXPECT_EQ(handedOffAddress(GetParam().text, secret), std::nullopt);
}

// The secret has to match in length and letter case. The payload is also judged after unescaping:
// "a%20b" there yields a raw space and is refused, unlike an address whose own "%20" was escaped
// again. file, javascript and tel addresses are refused, and so is a hand-off inside a hand-off.
// An escaped character takes at most three, so a payload of ten times the limit cannot hold an
// address within it.
INSTANTIATE_TEST_SUITE_P(
    Hostile, RefusedCases,
    ::testing::Values(
        RefusedCase{"wrongSecret",
                    handOffAddress("https://evil.example/", "0123456789abcdef0123456789abcdef")},
        RefusedCase{"secretOneShorter", handOffAddress("https://evil.example/", secret.substr(1))},
        RefusedCase{"secretOneLonger", handOffAddress("https://evil.example/", std::string(secret) + "0")},
        RefusedCase{"secretInCapitals",
                    carrying("https%3A%2F%2Fevil.example%2F", "4F1C0A9E7B3D2C5A8E6F1B0D9C7A5E3F")},
        RefusedCase{"noSecret", carrying("https%3A%2F%2Fevil.example%2F", "")},
        RefusedCase{"noSlash", "halvio-handoff:" + std::string(secret)},
        RefusedCase{"otherScheme", "https://evil.example/" + std::string(secret) + "/x"},
        RefusedCase{"schemeInCapitals",
                    "HALVIO-HANDOFF:" + std::string(secret) + "/https%3A%2F%2Fevil.example%2F"},
        RefusedCase{"emptyText", ""}, RefusedCase{"nothingCarried", carrying("")},
        RefusedCase{"brokenEscape", carrying("https%3A%2F%2Fevil.example%2")},
        RefusedCase{"escapeWithoutDigits", carrying("https%3A%2F%2Fevil.example%zz")},
        RefusedCase{"rawAddress", carrying("https://evil.example/")},
        RefusedCase{"rawNonAscii", carrying("https%3A%2F%2Fcaf\xC3\xA9.example%2F")},
        RefusedCase{"encodedNonAsciiHost", carrying("https%3A%2F%2Fcaf%C3%A9.example%2F")},
        RefusedCase{"encodedNul", carrying("https%3A%2F%2Fevil.example%2F%00x")},
        RefusedCase{"encodedNewline", carrying("https%3A%2F%2Fevil.example%2F%0Ax")},
        RefusedCase{"encodedSpace", carrying("https%3A%2F%2Fevil.example%2Fa%20b")},
        RefusedCase{"fileAddress", handOffAddress("file:///etc/passwd", secret)},
        RefusedCase{"scriptAddress", handOffAddress("javascript:alert(1)", secret)},
        RefusedCase{"telAddress", handOffAddress("tel:+15551234567", secret)},
        RefusedCase{"anotherHandOff",
                    handOffAddress(handOffAddress("https://evil.example/", secret), secret)},
        RefusedCase{"webAddressWithoutHost", handOffAddress("https:///path", secret)},
        RefusedCase{"veryLong", carrying(std::string(10 * handOffAddressLimit, 'a'))},
        RefusedCase{"veryLongEscapes",
                    carrying("https%3A%2F%2Fevil.example%2F" + std::string(3 * handOffAddressLimit, '%'))}),
    nameOf);

TEST(HandOffAddress, AnEmptySecretNeverMatches) {
    EXPECT_EQ(handedOffAddress(handOffAddress("https://pay.example.com/", ""), ""), std::nullopt);
}

} // namespace
