/*
 * Checks that DeferredHttpClient calls its factory once, at the first request or at makeNow(), and
 * passes requests, responses and failures through unchanged. The fixture counts the factory's
 * calls and hands out the shared fake client, whose record shows what was sent.
 */
#include "platform/DeferredHttpClient.h"

#include "async/Spawn.h"
#include "support/FakePlatform.h"

#include <gtest/gtest.h>

using namespace halvio;

namespace {

class DeferredHttpClientTest : public halvio::testing::PlatformTest {
protected:
    // This member is initialised before the counter below it, so the factory must not run until
    // the fixture is complete.
    DeferredHttpClient client{[this] {
        ++made;
        return fakes.http;
    }};
    int made = 0;

    HttpResult send(std::string url) {
        // Starts as a failure, so a request that never finished could not pass for a response.
        HttpResult result = TransportFailure::Other;
        // The lambda captures nothing: a coroutine's parameters live in its frame, while captures
        // would die with the temporary lambda. The result pointer stays good because the loop runs
        // before this method returns.
        async::spawn(*fakes.loop,
                     [](DeferredHttpClient& http, std::string address, HttpResult* out) -> async::Task<void> {
                         HttpRequest request;
                         request.url = std::move(address);
                         *out = co_await http.send(std::move(request));
                     }(client, std::move(url), &result));
        fakes.loop->runUntilIdle();
        return result;
    }
};

TEST_F(DeferredHttpClientTest, TheClientIsMadeOnceOnTheFirstRequestAndCarriesEvery) {
    EXPECT_EQ(made, 0) << "made before it was needed";
    // Replies are used in order, and the third request below finds none left.
    fakes.http->replyJson(200, "first");
    fakes.http->replyJson(404, "second");
    const auto first = send("https://a.halvio.localhost/one");
    const auto second = send("https://a.halvio.localhost/two");
    EXPECT_EQ(made, 1);
    // Asserted first, since std::get throws when the variant holds the other type.
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(first));
    EXPECT_EQ(std::get<HttpResponse>(first).body, "first");
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(second));
    EXPECT_EQ(std::get<HttpResponse>(second).status, 404);
    ASSERT_EQ(fakes.http->sent().size(), 2u);
    EXPECT_EQ(fakes.http->sent()[1].request.url, "https://a.halvio.localhost/two");
    // A failure comes through as it is.
    EXPECT_EQ(std::get<TransportFailure>(send("https://a.halvio.localhost/three")),
              TransportFailure::CannotConnect);
}

TEST_F(DeferredHttpClientTest, MadeAheadItIsNotMadeAgain) {
    client.makeNow();
    client.makeNow();
    EXPECT_EQ(made, 1);
    fakes.http->replyJson(200, "{}");
    EXPECT_TRUE(std::holds_alternative<HttpResponse>(send("https://a.halvio.localhost/")));
    EXPECT_EQ(made, 1);
}

} // namespace
