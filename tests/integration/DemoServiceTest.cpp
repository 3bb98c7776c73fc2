/*
 * Runs the program's real HTTP, sign-up and feed clients against a demo service started as a child
 * process. The fixture starts the service, learns its port from its output and wraps the HTTP
 * client to send to that port; the tests then use the service's ordinary https addresses.
 * Coroutines are driven on a GLib main queue until they answer. Most tests first sign in with a
 * code read from the service's state folder, then use the link they got. Faults are switched on
 * through the service itself, and since each test has its own process they end with it.
 */
#include "async/Spawn.h"
#include "notifications/FeedClient.h"
#include "notifications/MorningFeed.h"
#include "notifications/ReminderFeed.h"
#include "platform/BuildSettings.h"
#include "platform/linux/GlibMainQueue.h"
#include "platform/linux/SoupHttpClient.h"
#include "session/SignInLink.h"
#include "signin/SignUpClient.h"
#include "support/RealLoop.h"
#include "support/ToPort.h"

#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

using namespace std::chrono_literals;
using halvio::FeedAnswer;
using halvio::FeedClient;
using halvio::HttpRequest;
using halvio::HttpResponse;
using halvio::HttpResult;
using halvio::SignUpClient;
using halvio::SignUpReply;
using halvio::Url;
using halvio::async::Task;
using halvio::build::serviceDomain;
using halvio::testing::iterateUntil;
using halvio::testing::ToPort;

namespace {

const std::string acmeOwner = "owner@acme.example";

// GoogleTest builds a new fixture for each test, so codes, accounts, expired keys and faults never
// pass from one test to another.
class DemoServiceTest : public ::testing::Test {
protected:
    DemoServiceTest() {
        // `g_mkdtemp` writes the final name into this buffer, so it has to be a writable array and
        // not a literal.
        char folder[] = "/tmp/halvio-demo-XXXXXX";
        state_ = g_mkdtemp(folder);
        GError* error = nullptr;
        // Port 0 lets the system choose a free one, so test runs side by side do not collide. The
        // set-up test relies on the two pending polls asked for here.
        service_ = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, HALVIO_DEMO_SERVICE_PATH,
                                    "--port", "0", "--state", state_.c_str(), "--setup-polls", "2", nullptr);
        if (service_ == nullptr) {
            ADD_FAILURE() << "start: " << error->message;
            g_error_free(error);
            return;
        }
        // The service's first line names its port; a service that dies ends the pipe instead.
        GDataInputStream* lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(service_));
        // Blocks until the service has printed its line, so no request goes out before the port is
        // known. At the end of the pipe it returns null, which becomes an empty line and fails the
        // prefix test.
        gchar* first = g_data_input_stream_read_line_utf8(lines, nullptr, nullptr, nullptr);
        const std::string line = first != nullptr ? first : "";
        g_free(first);
        g_object_unref(lines);
        const std::string prefix = "listening on 127.0.0.1:";
        if (!line.starts_with(prefix)) {
            ADD_FAILURE() << "first line: " << line;
            return;
        }
        port_ = static_cast<guint16>(std::stoi(line.substr(prefix.size())));

        // The demo service's certificate is vouched for by a CA of its own, so the client is given
        // that CA to trust.
        GTlsDatabase* trust = g_tls_file_database_new(HALVIO_DEMO_CA, &error);
        if (trust == nullptr) {
            ADD_FAILURE() << "CA: " << error->message;
            g_error_free(error);
        }
        soup_ = std::make_unique<halvio::SoupHttpClient>(trust);
        if (trust != nullptr)
            g_object_unref(trust);
        // Built on `*soup_`, so `soup_` has to live at least as long as this wrapper.
        http_ = std::make_shared<ToPort>(*soup_, port_);
    }

    ~DemoServiceTest() override {
        // The wrapper goes before the client it uses, and both go before the service is stopped.
        http_.reset();
        soup_.reset();
        if (service_ != nullptr) {
            g_subprocess_send_signal(service_, SIGTERM);
            // Waits for the process to end, so it can no longer write into the folder removed
            // below.
            g_subprocess_wait(service_, nullptr, nullptr);
            g_object_unref(service_);
        }
        std::filesystem::remove_all(state_);
    }

    // Turns a coroutine into an ordinary call: it spawns the task on the queue and turns the
    // queue's context until the result is in the slot.
    template <typename T> T run(Task<T> task) {
        // Shared with the coroutine, because after a timeout the task may still be suspended and
        // must not be left with a slot that is gone.
        auto slot = std::make_shared<std::optional<T>>();
        halvio::async::spawn(queue_, [](Task<T> inner, std::shared_ptr<std::optional<T>> out) -> Task<void> {
            out->emplace(co_await std::move(inner));
        }(std::move(task), slot));
        // Ten seconds is longer than the five that `request` allows, so a stuck request normally
        // ends as its own transport failure first.
        EXPECT_TRUE(iterateUntil(
            queue_.context(), [&] { return slot->has_value(); }, 10s))
            << "no answer in time";
        // After a timeout the slot is empty and `value()` throws, which ends the test instead of
        // handing back a made-up result.
        return std::move(slot->value());
    }

    SignUpReply post(const std::string& action, std::map<std::string, std::string> body) {
        return run(SignUpClient::post(http_, action, std::move(body)));
    }

    // Returns the raw result, a response or a transport failure, for tests that look at status and
    // headers and not at a decoded reply.
    HttpResult request(std::string method, std::string url, std::string body = {},
                       std::vector<halvio::HttpHeader> headers = {}) {
        HttpRequest sent{std::move(method), std::move(url), std::move(headers), std::move(body), 5s};
        return run(http_->send(std::move(sent)));
    }

    // A fault stays on until another change replaces it. The assertion names the change refused,
    // but it ends only this helper, not the calling test.
    void switchFaults(const nlohmann::json& change) {
        const auto result =
            request("POST", "https://" + std::string(serviceDomain) + "/demo/faults", change.dump());
        const auto* response = std::get_if<HttpResponse>(&result);
        ASSERT_TRUE(response != nullptr && response->status == 200) << change.dump();
    }

    // Stands in for the mailbox: the service leaves each code in a file named after the address. A
    // missing file gives an empty code.
    std::string mailedCode(const std::string& email) {
        std::ifstream file(state_ / "codes" / email);
        std::string code;
        file >> code;
        return code;
    }

    // The link of an account that exists, by the mailed code.
    std::string signIn(const std::string& email) {
        // The code has to be asked for first; that request is what makes the service write the
        // file read in the next step.
        EXPECT_TRUE(post("code", {{"email", email}}).flag("ok"));
        const auto reply =
            post("verify", {{"email", email}, {"code", mailedCode(email)}, {"canSetup", "true"}});
        EXPECT_TRUE(reply.flag("ok")) << reply.object().dump();
        return reply.text("link").value_or("");
    }

    // `link` must be a parsable address, because the result of `Url::parse` is followed without a
    // test.
    FeedAnswer feed(const std::string& link, const std::string& path, const std::string& days) {
        return run(FeedClient::get(http_, *Url::parse(link), path, days));
    }

    // Keeps everything up to and including "key=" and replaces the rest, so the key must be the
    // last parameter: "/?key=abc" with "xyz" gives "/?key=xyz".
    static std::string withKey(const std::string& link, const std::string& key) {
        return link.substr(0, link.find("key=") + 4) + key;
    }

    std::filesystem::path state_;
    GSubprocess* service_ = nullptr;
    guint16 port_ = 0;
    // Declared before the clients, so it is destroyed after them.
    halvio::GlibMainQueue queue_;
    std::unique_ptr<halvio::SoupHttpClient> soup_;
    std::shared_ptr<halvio::HttpClient> http_;
};

TEST_F(DemoServiceTest, TheMailedCodeSignsAnExistingAccountInWithAValidLink) {
    const auto link = signIn(acmeOwner);
    const auto parsed = halvio::SignInLink::parse(link, serviceDomain);
    ASSERT_TRUE(parsed.has_value()) << link;
    // The host shows that the code led to the account's own business and not merely to some valid
    // link.
    EXPECT_EQ(parsed->host(), "acme." + std::string(serviceDomain));
}

TEST_F(DemoServiceTest, RefusalsCarryTheServicesOwnErrorText) {
    ASSERT_TRUE(post("code", {{"email", acmeOwner}}).flag("ok"));
    const auto right = mailedCode(acmeOwner);
    auto wrong = right;
    // Changes the first character to one that surely differs: "042137" becomes "142137", and
    // "742137" becomes "042137".
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    struct Case {
        std::string action;
        std::map<std::string, std::string> body;
        std::string error;
    };
    // The cases run in order against one service. The third sends the right code under another
    // address, which shows that a code counts only for the address it was mailed to.
    const std::vector<Case> cases{
        {"code", {{"email", "not-an-address"}}, "Enter a valid email address."},
        {"verify",
         {{"email", acmeOwner}, {"code", wrong}, {"canSetup", "true"}},
         "That code isn't right. Check the email and try again."},
        {"verify",
         {{"email", "nobody@acme.example"}, {"code", right}, {"canSetup", "true"}},
         "Ask for a new code first."},
        {"create",
         {{"setupToken", "made-up"},
          {"business", "Bo's Bikes"},
          {"owner", "Bo"},
          {"timezone", "America/Denver"}},
         "That set-up has expired. Enter your email to start again."},
    };
    for (const auto& [action, body, error] : cases) {
        const auto reply = post(action, body);
        EXPECT_FALSE(reply.flag("ok")) << action;
        // A refusal must not look like a lost connection, for which the client makes up a reply
        // with `offline` set.
        EXPECT_FALSE(reply.flag("offline")) << action;
        EXPECT_EQ(reply.text("error"), error) << action;
    }
    // The wrong try did not use up the right code.
    EXPECT_TRUE(post("verify", {{"email", acmeOwner}, {"code", right}, {"canSetup", "true"}}).text("link"));
}

TEST_F(DemoServiceTest, AnUnknownAddressSetsUpABusinessThatIsPendingForAWhile) {
    const std::string email = "new.owner@bikes.example";
    ASSERT_TRUE(post("code", {{"email", email}}).flag("ok"));
    const auto verified =
        post("verify", {{"email", email}, {"code", mailedCode(email)}, {"canSetup", "true"}});
    // An address without an account is still verified, but gets a set-up token in place of a link.
    ASSERT_TRUE(verified.flag("ok") && verified.flag("newAccount")) << verified.object().dump();
    ASSERT_FALSE(verified.text("link"));
    const auto token = verified.text("setupToken");
    ASSERT_TRUE(token);

    // The spaces around the name and the phone number are deliberate; the host checked below shows
    // what becomes of the name.
    const std::map<std::string, std::string> body{{"setupToken", *token}, {"business", "  Bo's Bikes "},
                                                  {"owner", "Bo"},        {"phone", " 555 0199 "},
                                                  {"city", "Denver"},     {"timezone", "America/Denver"}};
    // The service was started with two pending polls.
    for (int poll = 0; poll < 2; ++poll) {
        // The same body is posted each time, so asking again must not count as a second business:
        // two replies are pending and the third has the link.
        const auto pending = post("create", body);
        EXPECT_TRUE(pending.flag("ok") && pending.flag("pending")) << pending.object().dump();
        EXPECT_FALSE(pending.text("link"));
    }
    const auto ready = post("create", body);
    const auto link = ready.text("link").value_or("");
    const auto parsed = halvio::SignInLink::parse(link, serviceDomain);
    ASSERT_TRUE(parsed) << ready.object().dump();
    // The outer spaces are dropped, letters become lower-case, and the apostrophe and the inner
    // space each turn into a hyphen: "  Bo's Bikes " gives "bo-s-bikes".
    EXPECT_EQ(parsed->host(), "bo-s-bikes." + std::string(serviceDomain));

    const auto reminders = feed(link, "/api/reminders", "14");
    ASSERT_EQ(reminders.kind, FeedAnswer::Kind::Body);
    // The zone sent with the set-up comes back in the feed, so it was stored with the business.
    EXPECT_EQ(halvio::ReminderReply::decode(reminders.body).value().timezone, "America/Denver");
    // The owner now has an account: the code signs in to the same business.
    EXPECT_EQ(signIn(email), link);
}

TEST_F(DemoServiceTest, FeedsAnswerTheKeyAndRefuseAWrongOrExpiredOne) {
    const auto link = signIn(acmeOwner);

    const auto morning = feed(link, "/api/morning", "3");
    ASSERT_EQ(morning.kind, FeedAnswer::Kind::Body);
    const auto days = halvio::MorningReply::decode(morning.body);
    ASSERT_TRUE(days) << morning.body;
    // Days are the business's own: today is today in its time zone.
    GTimeZone* zone = g_time_zone_new_identifier("America/New_York");
    GDateTime* now = g_date_time_new_now(zone);
    gchar* today = g_date_time_format(now, "%Y-%m-%d");
    // An assertion, because `front()` on an empty list is undefined.
    ASSERT_FALSE(days->days.empty());
    EXPECT_EQ(days->days.front().date, today);
    g_free(today);
    g_date_time_unref(now);
    g_time_zone_unref(zone);
    const auto reminders = feed(link, "/api/reminders", "14");
    ASSERT_EQ(reminders.kind, FeedAnswer::Kind::Body);
    const auto reply = halvio::ReminderReply::decode(reminders.body);
    ASSERT_TRUE(reply) << reminders.body;
    EXPECT_EQ(reply->timezone, "America/New_York");
    EXPECT_FALSE(reply->items.empty());

    // Same host and path with only the key exchanged, so the refusal can come from nothing else.
    EXPECT_EQ(feed(withKey(link, "WrongKeyWrongKeyWrong"), "/api/morning", "3").kind,
              FeedAnswer::Kind::Unauthorized);

    // From here on the link that worked above must be refused by both feeds, though its text has
    // not changed.
    switchFaults({{"expire", "acme"}});
    for (const char* path : {"/api/morning", "/api/reminders"})
        EXPECT_EQ(feed(link, path, "3").kind, FeedAnswer::Kind::Unauthorized) << path;
    // Signing in again hands out a fresh key that works.
    const auto renewed = signIn(acmeOwner);
    // The old link was expired, so getting it back would mean that signing in does not renew the
    // key.
    EXPECT_NE(renewed, link);
    EXPECT_EQ(feed(renewed, "/api/morning", "3").kind, FeedAnswer::Kind::Body);
}

TEST_F(DemoServiceTest, TheBusinessPageIsServedOnlyWithTheKey) {
    const auto link = signIn(acmeOwner);
    const auto key = link.substr(link.find("key=") + 4);
    const std::string page = "https://acme." + std::string(serviceDomain) + "/";
    struct Case {
        std::string url;
        std::vector<halvio::HttpHeader> headers;
        int status;
    };
    // A key with an "x" added must fail, in the address as in the cookie, so the whole key is
    // compared and not just its beginning.
    const std::vector<Case> cases{
        {page + "?key=" + key, {}, 200},
        {page + "?key=" + key + "x", {}, 401},
        {page, {}, 401},
        // A page opened from the first carries the key in the cookie that one set.
        {page + "?day=1", {{"Cookie", "halvio-key=" + key}}, 200},
        {page + "?day=1", {{"Cookie", "halvio-key=" + key + "x"}}, 401},
    };
    for (const auto& [url, headers, status] : cases) {
        const auto result = request("GET", url, {}, headers);
        const auto* response = std::get_if<HttpResponse>(&result);
        ASSERT_NE(response, nullptr) << url;
        EXPECT_EQ(response->status, status) << url;
        const auto type =
            std::find_if(response->headers.begin(), response->headers.end(), [](const auto& header) {
                // HTTP header names are case-insensitive, so "content-type" has to match as well.
                return g_ascii_strcasecmp(header.first.c_str(), "Content-Type") == 0;
            });
        // Refusals are checked too: a 401 must also come with an HTML page, as the web view shows
        // whatever it is sent.
        ASSERT_NE(type, response->headers.end()) << url;
        EXPECT_TRUE(type->second.starts_with("text/html")) << url;
    }
}

TEST_F(DemoServiceTest, FaultSwitchesReachTheClients) {
    // Signed in before any fault is on, since `signIn` needs working replies.
    const auto link = signIn(acmeOwner);
    for (const char* fault : {"500", "garbage", "refuse"}) {
        switchFaults({{"fault", fault}});
        // The sign-up client folds an error status, an unreadable body and a refused connection
        // into the same offline reply.
        EXPECT_TRUE(post("code", {{"email", acmeOwner}}).flag("offline")) << fault;
        const auto morning = feed(link, "/api/morning", "3");
        // The feed client may hand on garbage as a body, as it does not decode it. The feed counts
        // as working only if the body also decodes.
        EXPECT_FALSE(morning.kind == FeedAnswer::Kind::Body && halvio::MorningReply::decode(morning.body))
            << fault;
    }
    // A fault limited to some paths leaves the others alone, and switching off restores all.
    switchFaults({{"fault", "500"}, {"paths", "/api/morning"}});
    // The same fault hits one path and spares the other, so both feeds are asked while it is on.
    EXPECT_EQ(feed(link, "/api/morning", "3").kind, FeedAnswer::Kind::Failed);
    EXPECT_EQ(feed(link, "/api/reminders", "3").kind, FeedAnswer::Kind::Body);
    switchFaults({{"fault", "none"}, {"paths", ""}});
    EXPECT_EQ(feed(link, "/api/morning", "3").kind, FeedAnswer::Kind::Body);
}

TEST_F(DemoServiceTest, SlowRepliesOutlastAShortTimeout) {
    // Ten times the 300 ms the request below allows, so the timeout comes first by a wide margin.
    switchFaults({{"delayMs", 3000}});
    // Sent directly, because `request` always allows five seconds, which would outlast the delay.
    const auto result = run(
        http_->send(HttpRequest{"GET", "https://" + std::string(serviceDomain) + "/support", {}, {}, 300ms}));
    const auto* failure = std::get_if<halvio::TransportFailure>(&result);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(*failure, halvio::TransportFailure::TimedOut);
}

TEST_F(DemoServiceTest, FaultSwitchesAreOnlyOnTheServiceDomain) {
    // The same request that `switchFaults` makes, except that it goes to a business's subdomain.
    const auto result = request("POST", "https://acme." + std::string(serviceDomain) + "/demo/faults",
                                nlohmann::json{{"fault", "500"}}.dump());
    const auto* response = std::get_if<HttpResponse>(&result);
    ASSERT_NE(response, nullptr);
    EXPECT_NE(response->status, 200);
    // Had the fault been taken, this reply would be offline, as the test of the fault switches
    // shows.
    EXPECT_TRUE(post("code", {{"email", acmeOwner}}).flag("ok"));
}

} // namespace

TEST_F(DemoServiceTest, ServesTheScreenshotsTheDesktopDescriptionNames) {
    const std::string base = "https://" + std::string(serviceDomain) + "/screenshots/";
    for (const char* name : {"sign-in.png", "web-app.png", "morning-settings.png"}) {
        const auto result = request("GET", base + name);
        const auto* response = std::get_if<HttpResponse>(&result);
        ASSERT_NE(response, nullptr) << name;
        EXPECT_EQ(response->status, 200) << name;
        // A PNG file starts with these four bytes, so an error page sent with status 200 would not
        // pass.
        EXPECT_TRUE(response->body.starts_with("\x89PNG")) << name;
    }
    // Only plain names of the pictures' folder (libsoup itself refuses an encoded separator).
    for (const char* name : {"..%2FCMakeLists.txt", "../README.md", "missing.png", "sign-in.txt"}) {
        const auto result = request("GET", base + name);
        const auto* response = std::get_if<HttpResponse>(&result);
        ASSERT_NE(response, nullptr) << name;
        // The range asks for a plain refusal: a 5xx would mean that the name upset the service
        // instead of being turned away.
        EXPECT_GE(response->status, 400) << name;
        EXPECT_LT(response->status, 500) << name;
    }
}
