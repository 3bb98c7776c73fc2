/*
 * Checks how userAgentFor rewrites the engine's user agent: a closing Safari token, with a Version
 * token before it if there is one, makes way for a fixed ending that starts with the application
 * name.
 */
#include "web/UserAgent.h"

#include <gtest/gtest.h>

namespace {

using halvio::web::userAgentFor;

TEST(UserAgent, TheApplicationNameTakesThePlaceOfTheEnginesSafariTokens) {
    // The first three rows differ only in their tail and expect the same result, so a doubled
    // token or a leftover space fails. An empty engine string gives the ending alone, without a
    // leading space.
    const struct {
        std::string engine;
        std::string sent;
    } cases[] = {
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 "
         "Safari/605.1.15",
         "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) HalvioMac/1.0 "
         "Version/17.0 "
         "Safari/605.1.15"},
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Safari/605.1.15 ",
         "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) HalvioMac/1.0 "
         "Version/17.0 "
         "Safari/605.1.15"},
        {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko)",
         "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) HalvioMac/1.0 "
         "Version/17.0 "
         "Safari/605.1.15"},
        // A Version token that is not followed by Safari's is the engine's own business.
        {"Mozilla/5.0 Version/60.5 Mobile",
         "Mozilla/5.0 Version/60.5 Mobile HalvioMac/1.0 Version/17.0 Safari/605.1.15"},
        {"", "HalvioMac/1.0 Version/17.0 Safari/605.1.15"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(userAgentFor(c.engine), c.sent) << c.engine;
}

} // namespace
