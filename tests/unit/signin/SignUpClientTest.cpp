/*
 * Exercises the sign-up client against a fake HTTP layer and an event loop the test runs by hand,
 * then the reply type on its own. Each client test queues an answer on the fake, calls the
 * fixture's post helper, and inspects the returned reply or the recorded request. The answer has
 * to be queued first, because the helper drains the loop before it returns.
 */
#include "signin/SignUpClient.h"

#include "async/Spawn.h"
#include "platform/BuildSettings.h"
#include "support/FakePlatform.h"

#include <gtest/gtest.h>

using halvio::HttpResponse;
using halvio::SignUpClient;
using halvio::SignUpReply;
using halvio::TransportFailure;

namespace {

class SignUpClientTest : public halvio::testing::PlatformTest {
protected:
    SignUpReply post(std::string action, std::map<std::string, std::string> body) {
        std::optional<SignUpReply> reply;
        // The lambda captures nothing and takes its inputs as parameters, which are copied into
        // the coroutine frame. Captures would live in the temporary closure, which is gone once
        // this statement ends, while the coroutine may still be suspended.
        halvio::async::spawn(*fakes.loop,
                             [](auto http, std::string a, auto b, auto* out) -> halvio::async::Task<void> {
                                 out->emplace(co_await SignUpClient::post(http, a, b));
                             }(fakes.http, std::move(action), std::move(body), &reply));
        // Draining the loop here keeps the pointer to the local reply valid for as long as the
        // coroutine needs it.
        fakes.loop->runUntilIdle();
        EXPECT_TRUE(reply);
        // The expectation above does not stop the test, so a missing reply still needs a value to
        // return.
        return reply.value_or(SignUpReply::offline());
    }
};

TEST_F(SignUpClientTest, SendsOneCompactJsonPostPerAction) {
    fakes.http->replyJson(200, R"({"ok":true})");
    post("verify", {{"email", "a@b.co"}, {"code", "123456"}, {"canSetup", "true"}});
    fakes.http->replyJson(200, R"({"ok":true})");
    post("code", {});

    ASSERT_EQ(fakes.http->sent().size(), 2u);
    const auto& verify = fakes.http->sent()[0].request;
    EXPECT_EQ(verify.method, "POST");
    EXPECT_EQ(verify.url, "https://" + std::string(halvio::build::serviceDomain) + "/api/signup/verify");
    EXPECT_EQ(verify.headers, (std::vector<halvio::HttpHeader>{{"Content-Type", "application/json"}}));
    EXPECT_EQ(verify.timeout, std::chrono::seconds{20});
    EXPECT_EQ(nlohmann::json::parse(verify.body),
              (nlohmann::json{{"email", "a@b.co"}, {"code", "123456"}, {"canSetup", "true"}}));
    // This check works only while no key or value in the posted map contains a space of its own.
    EXPECT_EQ(verify.body.find(' '), std::string::npos) << "compact";
    // An empty map must still serialise as an object, not as null.
    EXPECT_EQ(fakes.http->sent()[1].request.body, "{}");
}

TEST_F(SignUpClientTest, AnyJsonObjectComesBackUnchangedWhateverTheStatus) {
    fakes.http->replyJson(200, R"({"ok":true,"link":"x","extra":[1,2]})");
    EXPECT_EQ(post("code", {}).object(), nlohmann::json::parse(R"({"ok":true,"link":"x","extra":[1,2]})"));
    fakes.http->replyJson(500, R"({"ok":false,"error":"Try later."})");
    EXPECT_EQ(post("code", {}).text("error"), "Try later.");
}

TEST_F(SignUpClientTest, EverythingElseIsTheOfflineReply) {
    // Two groups share one outcome: bodies that are not a valid JSON object, even with status 200,
    // and transport failures that bring no response.
    const std::vector<halvio::HttpResult> answers{
        HttpResponse{200, {}, ""},
        HttpResponse{502, {}, "<html><body>Bad gateway</body></html>"},
        HttpResponse{200, {}, "[]"},
        HttpResponse{200, {}, "\"ok\""},
        HttpResponse{200, {}, "null"},
        HttpResponse{200, {}, "{\"ok\":tr"},
        HttpResponse{200, {}, "{\"ok\":\"\xff\"}"},
        TransportFailure::CannotConnect,
        TransportFailure::HostNotFound,
        TransportFailure::TimedOut,
        TransportFailure::InsecureConnection,
        TransportFailure::Cancelled,
    };
    for (const auto& answer : answers) {
        fakes.http->reply(answer);
        const auto reply = post("code", {});
        EXPECT_EQ(reply.object(), nlohmann::json::parse(R"({"ok":false,"offline":true,
            "error":"Couldn't reach Halvio. Check your connection and try again."})"));
    }
}

// A flag is set by true or by a number equal to 1, so 1.0 counts, while 2 and the string "true" do
// not. Texts are not converted: the number 5 yields nothing, just like null or a missing key.
TEST(SignUpReply, FlagsAreTrueOrOneAndTextsAreStrings) {
    const auto reply = *SignUpReply::fromBody(
        R"({"t":true,"one":1,"oneFloat":1.0,"zero":0,"two":2,"f":false,"s":"true","n":null,"text":"hi","num":5})");
    const std::vector<std::pair<const char*, bool>> flags{
        {"t", true},  {"one", true}, {"oneFloat", true}, {"zero", false},   {"two", false},
        {"f", false}, {"s", false},  {"n", false},       {"missing", false}};
    for (const auto& [key, set] : flags)
        EXPECT_EQ(reply.flag(key), set) << key;
    EXPECT_EQ(reply.text("text"), "hi");
    EXPECT_EQ(reply.text("num"), std::nullopt);
    EXPECT_EQ(reply.text("n"), std::nullopt);
    EXPECT_EQ(reply.text("missing"), std::nullopt);
}

} // namespace
