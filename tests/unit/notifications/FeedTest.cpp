/*
 * Follows a feed exchange from the sign-in link to the decoded reply. The first test builds
 * requests from links without sending them, the fixture sends one through the fake HTTP client and
 * looks at how the answer is classed, and the last two decode reply bodies. These stages are
 * separate: FeedClient judges by status and hands the body on as bytes, and only the decoders look
 * at its JSON.
 */
#include "async/Spawn.h"
#include "notifications/FeedClient.h"
#include "notifications/MorningFeed.h"
#include "notifications/ReminderFeed.h"
#include "support/FakePlatform.h"

#include <gtest/gtest.h>

using halvio::FeedAnswer;
using halvio::FeedClient;
using halvio::HttpResponse;
using halvio::MorningReply;
using halvio::ReminderReply;
using halvio::Url;

namespace {

TEST(FeedRequest, KeepsSchemeHostAndPortAndSendsTheKeyOnlyInTheHeader) {
    struct Case {
        std::string link;
        std::optional<std::string> url;
        std::string key;
    };
    // The path, other parameters and fragment of the link are dropped, while a port is kept.
    // Percent escapes in the key are decoded but a plus sign stays a plus, so k%2Bey+x%26y becomes
    // k+ey+x&y. An empty value after the equals sign still makes a request, whereas a key without
    // one does not. A key that decodes to line breaks gives no request, since it would otherwise
    // split the header.
    const std::vector<Case> cases{
        {"https://acme.halvio.localhost/?key=abcdefghijklmnop",
         "https://acme.halvio.localhost/api/morning?days=3", "abcdefghijklmnop"},
        {"https://acme.halvio.localhost:8443/app/x?utm=1&key=k%2Bey+x%26y&other=2#top",
         "https://acme.halvio.localhost:8443/api/morning?days=3", "k+ey+x&y"},
        {"http://127.0.0.1:9000/?key=", "http://127.0.0.1:9000/api/morning?days=3", ""},
        {"https://acme.halvio.localhost/?key=first&key=second",
         "https://acme.halvio.localhost/api/morning?days=3", "first"},
        {"https://acme.halvio.localhost/?key", std::nullopt, ""},
        {"https://acme.halvio.localhost/?token=abc", std::nullopt, ""},
        {"https://acme.halvio.localhost/", std::nullopt, ""},
        {"https://acme.halvio.localhost/?key=abc%0D%0AX-Evil:%201", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        const auto request = FeedClient::request(*Url::parse(c.link), "/api/morning", "3");
        // Has to be an ASSERT: past it, a present request implies a present c.url, which is
        // dereferenced below.
        ASSERT_EQ(request.has_value(), c.url.has_value()) << c.link;
        if (!request)
            continue;
        EXPECT_EQ(request->url, *c.url) << c.link;
        EXPECT_EQ(request->method, "GET");
        EXPECT_EQ(request->headers, (std::vector<halvio::HttpHeader>{{"x-crm-key", c.key}})) << c.link;
        EXPECT_EQ(request->body, "");
        EXPECT_EQ(request->timeout, std::chrono::seconds{20});
    }
}

class FeedClientTest : public halvio::testing::PlatformTest {
protected:
    FeedAnswer get(halvio::HttpResult answer) {
        fakes.http->reply(std::move(answer));
        FeedAnswer result;
        // The lambda captures nothing and takes its values as parameters, because parameters are
        // kept in the coroutine frame while captures would die with the temporary lambda. The
        // pointer to result stays valid since the loop is run until idle before get returns.
        halvio::async::spawn(*fakes.loop, [](auto http, FeedAnswer* out) -> halvio::async::Task<void> {
            *out = co_await FeedClient::get(http, *Url::parse("https://a.halvio.localhost/?key=k"),
                                            "/api/reminders", "14");
        }(fakes.http, &result));
        fakes.loop->runUntilIdle();
        return result;
    }
};

TEST_F(FeedClientTest, JudgesTheAnswerByItsStatus) {
    const std::string bytes = "{\"days\":[]}\n";
    auto ok = get(HttpResponse{200, {}, bytes});
    EXPECT_EQ(ok.kind, FeedAnswer::Kind::Body);
    EXPECT_EQ(ok.body, bytes);
    EXPECT_EQ(get(HttpResponse{401, {}, "{}"}).kind, FeedAnswer::Kind::Unauthorized);
    // Only 200 counts as a body. Even 201 with the same valid bytes is a failure, and 401 alone
    // has a kind of its own.
    for (int status : {201, 204, 304, 403, 404, 500})
        EXPECT_EQ(get(HttpResponse{status, {}, bytes}).kind, FeedAnswer::Kind::Failed) << status;
    EXPECT_EQ(get(halvio::TransportFailure::TimedOut).kind, FeedAnswer::Kind::Failed);
    EXPECT_EQ(fakes.http->sent().back().request.url, "https://a.halvio.localhost/api/reminders?days=14");
}

TEST(MorningReply, DecodesStrictly) {
    // Unknown fields, here extra and more, are ignored; strictness concerns the required fields
    // and their types.
    const auto good = MorningReply::decode(
        R"({"days":[{"date":"2026-03-02","title":"T","subtitle":"S","body":"B","extra":1}],"more":true})");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->days, (std::vector<halvio::MorningDay>{{"2026-03-02", "T", "S", "B"}}));
    EXPECT_TRUE(MorningReply::decode(R"({"days":[]})"));

    // One bad entry rejects the whole reply, as with the stray "x" after a valid day, so callers
    // never get a partial list.
    for (const char* bad :
         {R"({"days":[{"date":"2026-03-02","title":"T","body":"B"}]})",
          R"({"days":[{"date":"2026-03-02","title":"T","subtitle":null,"body":"B"}]})",
          R"({"days":[{"date":20260302,"title":"T","subtitle":"S","body":"B"}]})",
          R"({"days":[{"date":"2026-03-02","title":"T","subtitle":"S","body":"B"},"x"]})", R"({"days":{}})",
          R"({"day":[]})", R"([])", "", "<html>", R"({"days":[]} trailing)"})
        EXPECT_FALSE(MorningReply::decode(bad)) << bad;
}

TEST(ReminderReply, DecodesStrictly) {
    const auto good = ReminderReply::decode(
        R"({"timezone":"America/Chicago","items":[{"id":"a1","at":"2026-03-02T10:00","title":"T","body":"B"}]})");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->timezone, "America/Chicago");
    // The time stays as the text received; decoding does not turn it into an instant.
    EXPECT_EQ(good->items, (std::vector<halvio::ReminderItem>{{"a1", "2026-03-02T10:00", "T", "B"}}));
    EXPECT_TRUE(ReminderReply::decode(R"({"timezone":"UTC","items":[]})"));

    for (const char* bad :
         {R"({"items":[]})", R"({"timezone":null,"items":[]})",
          R"({"timezone":"UTC","items":[{"id":7,"at":"2026-03-02T10:00","title":"T","body":"B"}]})",
          R"({"timezone":"UTC","items":[{"id":"7","at":"2026-03-02T10:00","title":"T"}]})",
          R"({"timezone":"UTC"})"})
        EXPECT_FALSE(ReminderReply::decode(bad)) << bad;
}

} // namespace
