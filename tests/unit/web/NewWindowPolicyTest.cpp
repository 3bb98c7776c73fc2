/*
 * Checks what happens when a page asks for a new window: blob and data addresses open a viewer,
 * the business's own pages load in place, other addresses are handed off, and no address means
 * nothing is done.
 */
#include "web/NewWindowPolicy.h"

#include <gtest/gtest.h>

namespace {

using halvio::web::decideNewWindow;
using halvio::web::NewWindowVerdict;

constexpr std::string_view business = "acme.halvio.example";

TEST(NewWindowPolicy, DecidesByAddress) {
    // Scheme and host are matched without regard to case, and a longer host that ends in the
    // business host is still a different one.
    const struct {
        std::optional<std::string> address;
        NewWindowVerdict verdict;
    } cases[] = {
        {std::nullopt, NewWindowVerdict::Nothing},
        {"blob:https://acme.halvio.example/0b9c", NewWindowVerdict::OpenViewer},
        {"data:application/pdf;base64,JVBERi0=", NewWindowVerdict::OpenViewer},
        {"DATA:text/html,<p>quote</p>", NewWindowVerdict::OpenViewer},
        {"https://acme.halvio.example/quotes/7", NewWindowVerdict::LoadInPlace},
        {"http://ACME.halvio.example/quotes/7", NewWindowVerdict::LoadInPlace},
        {"https://globex.halvio.example/", NewWindowVerdict::HandOff},
        {"https://eu.acme.halvio.example/", NewWindowVerdict::HandOff},
        {"https://example.com/help", NewWindowVerdict::HandOff},
        {"mailto:ann@example.com", NewWindowVerdict::HandOff},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decideNewWindow(c.address, business), c.verdict) << c.address.value_or("(none)");
}

TEST(NewWindowPolicy, AnAddressWithoutHostNeverCountsAsTheBusiness) {
    // A file address has an empty host, which would equal the empty business host here; a plain
    // comparison would load it in place.
    EXPECT_EQ(decideNewWindow("file:///tmp/quote.html", ""), NewWindowVerdict::HandOff);
}

} // namespace
