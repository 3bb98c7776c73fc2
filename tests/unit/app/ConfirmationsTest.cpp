/*
 * Checks the question asked before switching business: a host is named when the address gives one,
 * and general wording stands in when it does not.
 */
#include "app/Confirmations.h"

#include <gtest/gtest.h>

namespace {

std::optional<halvio::Url> url(const char* text) {
    return halvio::Url::parse(text);
}

TEST(SwitchBusinessMessage, NamesBothHostsOrSaysWhichIsUnknown) {
    // The last case covers both gaps at once: a mail address that yields no host as the current
    // business, and no pending address at all.
    const struct {
        std::optional<halvio::Url> current;
        std::optional<halvio::Url> pending;
        std::string expected;
    } cases[] = {
        {url("https://acme.halvio.localhost/?key=a"), url("https://beta.halvio.localhost/?key=b"),
         "This Mac is signed in to acme.halvio.localhost.\n\nThe link you opened is for "
         "beta.halvio.localhost. "
         "Switch to it?"},
        {std::nullopt, url("https://beta.halvio.localhost/?key=b"),
         "This Mac is signed in to another business.\n\nThe link you opened is for beta.halvio.localhost. "
         "Switch to it?"},
        {url("mailto:a@b.c"), std::nullopt,
         "This Mac is signed in to another business.\n\nThe link you opened is for a different business. "
         "Switch to it?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(halvio::app::switchBusiness::message(c.current, c.pending), c.expected);
}

} // namespace
