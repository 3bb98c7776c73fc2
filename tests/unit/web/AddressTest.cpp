/*
 * Checks which host hostOf() reads from an address, with one named test for each row of a table.
 * An empty result means that no usable host was found.
 */
#include "web/Address.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

struct HostCase {
    const char* name;
    std::string address;
    std::string host;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of HostCase. A
// failure then prints the short name.
void PrintTo(const HostCase& c, std::ostream* out) {
    *out << c.name;
}

class HostCases : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostCases, ReadsTheHost) {
    EXPECT_EQ(halvio::web::hostOf(GetParam().address), GetParam().host);
}

// The host comes back in lower case, with %2E decoded to a dot and without port or user info; an
// IPv6 host keeps its brackets. Odd characters after the host do no harm, but a space or bar
// inside it gives an empty result. Slashes in a mailto query do not start a host. Case names
// become test names, so they must be unique and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Addresses, HostCases,
    ::testing::Values(
        HostCase{"plain", "https://acme.halvio.example/jobs?x=1#a", "acme.halvio.example"},
        HostCase{"capitals", "HTTPS://Acme.Halvio.Example/", "acme.halvio.example"},
        HostCase{"port", "https://acme.halvio.example:8443", "acme.halvio.example"},
        HostCase{"userInfo", "https://ann:pw@acme.halvio.example/", "acme.halvio.example"},
        HostCase{"queryRightAfterTheHost", "https://acme.halvio.example?q=a|b", "acme.halvio.example"},
        HostCase{"fragmentRightAfterTheHost", "https://acme.halvio.example#a#b", "acme.halvio.example"},
        // Left raw by the engine, refused by a strict URL parser.
        HostCase{"rawCharactersInPath", "https://acme.halvio.example/a|b^c`d/[1]", "acme.halvio.example"},
        HostCase{"rawCharactersInQuery", "https://acme.halvio.example/?q={x}|y", "acme.halvio.example"},
        HostCase{"twoFragmentMarks", "https://acme.halvio.example/#a#b", "acme.halvio.example"},
        HostCase{"ipv6", "https://[::1]:8443/", "[::1]"},
        HostCase{"percentEncoded", "https://acme%2Ehalvio.example/", "acme.halvio.example"},
        HostCase{"noHost", "https:///jobs", ""}, HostCase{"badHost", "https://acme halvio.example/", ""},
        HostCase{"rawCharacterInHost", "https://acme|halvio.example/", ""},
        HostCase{"noAuthority", "mailto:ann@acme.halvio.example", ""},
        HostCase{"authorityInsideAQuery", "mailto:ann?body=https://evil.example/", ""},
        HostCase{"noScheme", "acme.halvio.example/jobs", ""}, HostCase{"empty", "", ""}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
