/*
 * Runs SignInLink::parse over a table of typed or pasted links and compares each result with the
 * one normalised form, or with a refusal. The parameterised test receives one row at a time, and a
 * fixed domain is passed in, so the expected texts do not depend on build settings. A last test
 * checks the refusal text for that domain.
 */
#include "session/SignInLink.h"

#include <gtest/gtest.h>

using halvio::SignInLink;

namespace {

constexpr std::string_view domain = "halvio.example";

struct LinkCase {
    // Becomes part of the test's name in GoogleTest, so it must be unique within the table and
    // made of letters, digits or underscores.
    const char* name;
    std::string input;
    std::optional<std::string> normalised; // nothing: refused
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LinkCase. Failures then show the row's name.
void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

class SignInLinkCases : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SignInLinkCases, ParsesToTheNormalisedLinkOrRefuses) {
    const auto& c = GetParam();
    // The accepted text is rebuilt from the lower-case host and the first key. User name, port,
    // path, other parameters and fragment are dropped, as the extrasDropped row shows.
    const auto link = SignInLink::parse(c.input, domain);
    if (!c.normalised) {
        // The streamed part is evaluated only when the expectation fails, and link holds a value
        // then.
        EXPECT_FALSE(link) << "accepted as " << link->text();
        return;
    }
    ASSERT_TRUE(link);
    EXPECT_EQ(link->text(), *c.normalised);
}

const std::string key16 = "abcdefghijklmnop";
// Already in normalised form, so it serves both as an input and as the expected result.
const std::string good = "https://acme.halvio.example/?key=" + key16;

// A key needs 16 characters as a reader sees them. Eight encoded é are 16 bytes but 8 characters,
// and 15 letters with a combining accent on the last are 16 code points but 15 characters, so both
// are refused. A plus in the key is a plus, not a space, and comes back as %2B. The first key
// parameter decides, even when a later one would pass. The scheme must be lower-case https, while
// the host may be in any case but needs a non-empty label before the domain, other than www or
// admin.
INSTANTIATE_TEST_SUITE_P(
    Links, SignInLinkCases,
    ::testing::Values(
        LinkCase{"plain", good, good}, LinkCase{"padded", " \t\n" + good + " \r\n\u00a0", good},
        LinkCase{"upperCaseHost", "https://ACME.Halvio.Example/?key=" + key16, good},
        LinkCase{"extrasDropped",
                 "https://user@acme.halvio.example:8443/app/x?a=1&key=" + key16 + "&b=2#frag", good},
        LinkCase{"deeperSubdomain", "https://eu.acme.halvio.example/?key=" + key16,
                 "https://eu.acme.halvio.example/?key=" + key16},
        LinkCase{"firstKeyDecides", "https://acme.halvio.example/?key=" + key16 + "&key=short", good},
        LinkCase{"firstKeyDecidesEvenWhenShort", "https://acme.halvio.example/?key=short&key=" + key16,
                 std::nullopt},
        LinkCase{"keyOf16", "https://acme.halvio.example/?key=0123456789abcdef",
                 "https://acme.halvio.example/?key=0123456789abcdef"},
        LinkCase{"keyOf15", "https://acme.halvio.example/?key=0123456789abcde", std::nullopt},
        LinkCase{"keyCountsCharactersNotBytes",
                 "https://acme.halvio.example/?key=%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9%C3%A9",
                 std::nullopt},
        LinkCase{"keyCountsClusters", "https://acme.halvio.example/?key=abcdefghijklmno%CC%81", std::nullopt},
        LinkCase{"plusStaysPlus", "https://acme.halvio.example/?key=abc%2Bdef+ghijklmnop",
                 "https://acme.halvio.example/?key=abc%2Bdef%2Bghijklmnop"},
        LinkCase{"reservedCharactersEncoded", "https://acme.halvio.example/?key=a%26b%3Dc%2Fd%20e%25fghijklm",
                 "https://acme.halvio.example/?key=a%26b%3Dc%2Fd%20e%25fghijklm"},
        LinkCase{"nonAsciiKeyEncoded", "https://acme.halvio.example/?key=%C3%A9abcdefghijklmnop",
                 "https://acme.halvio.example/?key=%C3%A9abcdefghijklmnop"},
        LinkCase{"invalidUtf8Key", "https://acme.halvio.example/?key=%FFabcdefghijklmnop", std::nullopt},
        LinkCase{"http", "http://acme.halvio.example/?key=" + key16, std::nullopt},
        LinkCase{"upperCaseScheme", "HTTPS://acme.halvio.example/?key=" + key16, std::nullopt},
        LinkCase{"bareDomain", "https://halvio.example/?key=" + key16, std::nullopt},
        LinkCase{"emptyLabel", "https://.halvio.example/?key=" + key16, std::nullopt},
        LinkCase{"www", "https://www.halvio.example/?key=" + key16, std::nullopt},
        LinkCase{"wwwAnyCase", "https://WwW.Halvio.example/?key=" + key16, std::nullopt},
        LinkCase{"admin", "https://ADMIN.halvio.example/?key=" + key16, std::nullopt},
        LinkCase{"foreignDomain", "https://acme.example.com/?key=" + key16, std::nullopt},
        LinkCase{"lookalikeDomain", "https://acmehalvio.example/?key=" + key16, std::nullopt},
        LinkCase{"domainInPath", "https://evil.example/acme.halvio.example/?key=" + key16, std::nullopt},
        LinkCase{"encodedDelimiterInHost", "https://evil.example%2F%3F.halvio.example/?key=" + key16,
                 std::nullopt},
        LinkCase{"noQuery", "https://acme.halvio.example/", std::nullopt},
        LinkCase{"emptyQueryBeforeFragment", "https://acme.halvio.example/?#key=" + key16, std::nullopt},
        LinkCase{"missingKey", "https://acme.halvio.example/?token=" + key16, std::nullopt},
        LinkCase{"keyNameIsCaseSensitive", "https://acme.halvio.example/?Key=" + key16, std::nullopt},
        LinkCase{"keyWithoutValue", "https://acme.halvio.example/?key", std::nullopt},
        LinkCase{"keyEmpty", "https://acme.halvio.example/?key=", std::nullopt},
        LinkCase{"notAUrl", "acme.halvio.example/?key=" + key16, std::nullopt},
        LinkCase{"empty", "", std::nullopt},
        LinkCase{"innerSpace", "https://acme.halvio.example/?key=abcdefgh ijklmnop", std::nullopt}),
    [](const ::testing::TestParamInfo<LinkCase>& test) { return std::string(test.param.name); });

TEST(SignInLink, RefusalTextNamesTheServiceDomain) {
    EXPECT_EQ(
        SignInLink::refusalText(domain),
        "That isn't a Halvio sign-in link. It looks like https://yourbusiness.halvio.example/?key=\u2026"
        " and comes in your welcome message.");
}

} // namespace
