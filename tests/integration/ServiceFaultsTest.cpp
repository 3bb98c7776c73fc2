// The service misbehaving under the real libsoup client, during sign-in and during both feed
// refreshes: whatever it does, the person sees the sign-in note the service's absence calls for,
// and the notifications keep what the last good reply said.
#include "async/Spawn.h"
#include "notifications/Calendar.h"
#include "notifications/MorningSummary.h"
#include "notifications/Notifications.h"
#include "notifications/Reminders.h"
#include "notifier/DesktopNotificationCenter.h"
#include "notifier/NotificationStore.h"
#include "platform/BuildSettings.h"
#include "platform/linux/GlibMainQueue.h"
#include "platform/linux/KeyFileDefaults.h"
#include "platform/linux/SoupHttpClient.h"
#include "platform/linux/SystemClock.h"
#include "platform/testing/MemoryDefaults.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RecordingWebsiteData.h"
#include "signin/SignInFlow.h"
#include "signin/SignUpReply.h"
#include "support/FaultyHttpsServer.h"
#include "support/RealLoop.h"
#include "support/TestHttpsServer.h"
#include "support/ToPort.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace halvio {
namespace {

using namespace std::chrono_literals;
using Fault = testing::FaultyHttpsServer::Fault;
using Clock = std::chrono::steady_clock;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::SizeIs;

// The real client with every time limit cut to a twentieth, so that a silent server costs one
// second rather than twenty; it keeps the limits the callers asked for.
class ShorterTimeLimits final : public HttpClient {
public:
    static constexpr int divisor = 20;

    explicit ShorterTimeLimits(HttpClient& inner) : inner_(inner) {}
    async::Task<HttpResult> send(HttpRequest request) override {
        asked.push_back(request.timeout);
        request.timeout /= divisor;
        co_return co_await inner_.send(std::move(request));
    }

    std::vector<std::chrono::milliseconds> asked;

private:
    HttpClient& inner_;
};

struct FaultCase {
    const char* name;
    Fault fault;
    // A reply that keeps coming is a reply, however slowly; the head counts as one piece.
    bool replyArrives;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

const FaultCase faults[] = {
    {"Refused", Fault::Refused, false},     {"Silent", Fault::Silent, false},
    {"NoAnswer", Fault::NoAnswer, false},   {"Trickle", Fault::Trickle, true},
    {"SlowHead", Fault::SlowHead, false},   {"ServerError", Fault::ServerError, false},
    {"Garbage", Fault::Garbage, false},     {"Huge", Fault::Huge, false},
    {"EndsEarly", Fault::EndsEarly, false},
};

// The exchange reached the fault, rather than failing on something else first.
void expectFaultMet(const testing::FaultyHttpsServer& server, Fault fault, std::string_view requestLine) {
    switch (fault) {
    case Fault::Refused:
        EXPECT_EQ(server.accepted(), 0);
        break;
    case Fault::Silent:
        EXPECT_EQ(server.accepted(), 1);
        EXPECT_THAT(server.requests(), ::testing::IsEmpty());
        break;
    default:
        EXPECT_THAT(server.requests(), ElementsAre(::testing::StartsWith(std::string(requestLine))))
            << "one request, and no second try";
    }
}

class ServiceFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    static constexpr std::chrono::milliseconds askedLimit{20s};
    static constexpr std::chrono::milliseconds limit = askedLimit / ShorterTimeLimits::divisor;

    void SetUp() override {
        setenv("TZ", "Europe/Berlin", 1);
        GError* error = nullptr;
        trust_ = g_tls_file_database_new(testing::tlsFile("ca.pem").c_str(), &error);
        ASSERT_NE(trust_, nullptr) << error->message;
        good_ = goodReply();
        server_ = std::make_unique<testing::FaultyHttpsServer>(GetParam().fault, good_);
        soup_ = std::make_unique<SoupHttpClient>(trust_);
        toPort_ = std::make_unique<testing::ToPort>(*soup_, server_->port());
        http_ = std::make_shared<ShorterTimeLimits>(*toPort_);
    }
    void TearDown() override {
        Platform::install({});
        http_.reset();
        toPort_.reset();
        soup_.reset();
        server_.reset();
        if (trust_ != nullptr)
            g_object_unref(trust_);
        unsetenv("TZ");
    }

    // What a whole, good reply of the service says in this test.
    virtual std::string goodReply() const = 0;

    // Runs the real main loop until `done()`; no fault may hold it longer than a few time limits.
    template <typename Done> void settle(Done done) {
        const auto began = Clock::now();
        ASSERT_TRUE(testing::iterateUntil(queue_->context(), done, 15s)) << "still waiting";
        took_ = Clock::now() - began;
    }

    void run(async::Task<void> task) {
        bool finished = false;
        async::spawn(*queue_, [](async::Task<void> work, bool* flag) -> async::Task<void> {
            co_await std::move(work);
            *flag = true;
        }(std::move(task), &finished));
        settle([&] { return finished; });
    }

    // One exchange, asked with the 20 s limit; a server that says nothing is left at that limit.
    void expectOneBoundedExchange() {
        EXPECT_THAT(http_->asked, ElementsAre(askedLimit));
        const Fault fault = GetParam().fault;
        if (fault == Fault::Silent || fault == Fault::NoAnswer || fault == Fault::SlowHead) {
            EXPECT_GE(took_, limit);
            EXPECT_LT(took_, 3 * limit);
        }
        if (fault == Fault::Trickle) {
            EXPECT_GT(took_, limit) << "the slow reply outlasted the limit and still counted";
        }
    }

    std::shared_ptr<GlibMainQueue> queue_ = std::make_shared<GlibMainQueue>();
    std::shared_ptr<SystemClock> clock_ = std::make_shared<SystemClock>();
    std::string good_; // what the server sends, when it sends anything
    std::unique_ptr<testing::FaultyHttpsServer> server_;
    GTlsDatabase* trust_ = nullptr;
    std::unique_ptr<SoupHttpClient> soup_;
    std::unique_ptr<testing::ToPort> toPort_;
    std::shared_ptr<ShorterTimeLimits> http_;
    Clock::duration took_{};
};

// The sign-up interface, asked for a code: the person reads why nothing happened.
class SignInFaults : public ServiceFaults {
protected:
    // Padded so that trickling it outlasts the limit.
    std::string goodReply() const override { return R"({"ok":true})" + std::string(90, ' '); }
    void SetUp() override {
        ServiceFaults::SetUp();
        if (HasFatalFailure())
            return;
        Platform::install({queue_, clock_, std::make_shared<testing::MemorySecretStore>(),
                           std::make_shared<testing::MemoryDefaults>(), nullptr, nullptr, http_, nullptr,
                           nullptr, nullptr});
    }
};

TEST_P(SignInFaults, TheCodeRequestEndsWithTheNoteForAnUnreachableService) {
    auto flow = SignInFlow::create(Platform::current());
    flow->setEmail("Ada@Example.com");
    flow->sendCode();
    ASSERT_TRUE(flow->busy());

    settle([&] { return !flow->busy(); });

    if (GetParam().replyArrives) {
        EXPECT_EQ(flow->step(), SignInFlow::Step::Code);
        EXPECT_EQ(flow->note(), std::nullopt);
    } else {
        EXPECT_EQ(flow->step(), SignInFlow::Step::Email);
        EXPECT_EQ(flow->note(), std::string(SignUpReply::offlineText));
        EXPECT_TRUE(flow->noteIsError());
        EXPECT_EQ(flow->email(), "Ada@Example.com") << "what was typed stays";
    }
    expectOneBoundedExchange();
    expectFaultMet(*server_, GetParam().fault, "POST /api/signup/code HTTP/1.1");
}

INSTANTIATE_TEST_SUITE_P(Service, SignInFaults, ::testing::ValuesIn(faults),
                         [](const auto& tested) { return std::string(tested.param.name); });

date::local_days today() {
    return calendar::dayOf(std::chrono::system_clock::now(), SystemClock().zone());
}

// The business feeds on the real settings file and notification store, with a good reply of
// each kind already cached.
class RefreshFaults : public ServiceFaults {
protected:
    void SetUp() override {
        ServiceFaults::SetUp();
        if (HasFatalFailure())
            return;
        auto secrets = std::make_shared<testing::MemorySecretStore>();
        secrets->add(build::keychainService, "signin-link", "Halvio sign-in",
                     "https://acme." + std::string(build::serviceDomain) + "/?key=abcdefghijklmnop");
        Platform::install({queue_, clock_, secrets, std::make_shared<KeyFileDefaults>(),
                           std::make_shared<notifier::DesktopNotificationCenter>(
                               *queue_, *clock_, notifier::NotificationStore::defaultPath(), ""),
                           std::make_shared<testing::RecordingWebsiteData>(), http_, nullptr, nullptr,
                           nullptr});
    }

    // The content the notifications should carry after the refresh, and the cache that holds it.
    template <typename Expected>
    void expectKept(const std::string& cached, const std::string& cacheKey, Expected expected) {
        const bool arrived = GetParam().replyArrives;
        expected(arrived ? "Fresh" : "Cached");
        EXPECT_EQ(KeyFileDefaults().bytes(cacheKey), arrived ? good_ : cached) << "the settings file on disk";
    }

    std::vector<NotificationRequest> pending(std::string_view prefix) const {
        std::vector<NotificationRequest> found;
        for (auto& stored :
             notifier::NotificationStore(notifier::NotificationStore::defaultPath()).pending()) {
            if (stored.request.identifier.starts_with(prefix))
                found.push_back(std::move(stored.request));
        }
        return found;
    }
};

// Today and tomorrow: one of them is always still ahead at the default 08:00.
std::string morningReply(const std::string& title) {
    nlohmann::json days = nlohmann::json::array();
    for (int offset : {0, 1}) {
        const auto day = today() + date::days{offset};
        days.push_back({{"date", calendar::dateKey(day)}, {"title", title}, {"subtitle", ""}, {"body", ""}});
    }
    return nlohmann::json{{"days", days}}.dump();
}

class MorningRefreshFaults : public RefreshFaults {
protected:
    std::string goodReply() const override { return morningReply("Fresh"); }
};

TEST_P(MorningRefreshFaults, TheSummariesKeepTheCachedDays) {
    const std::string cached = morningReply("Cached");
    Platform::current().defaults->setBytes(MorningSummary::cacheKey, cached);

    run(MorningSummary::shared().refresh());

    expectKept(cached, std::string(MorningSummary::cacheKey), [&](const std::string& title) {
        const auto requests = pending(Notifications::morningPrefix);
        ASSERT_THAT(requests, SizeIs(::testing::AllOf(::testing::Ge(6u), ::testing::Le(7u))));
        // The days the reply names carry its title; the rest the generic one.
        const std::vector<std::string> named = {"morning-" + calendar::dateKey(today()),
                                                "morning-" + calendar::dateKey(today() + date::days{1})};
        for (const auto& request : requests) {
            const bool inReply = std::find(named.begin(), named.end(), request.identifier) != named.end();
            EXPECT_EQ(request.content.title, inReply ? title : std::string(MorningSummary::genericTitle))
                << request.identifier;
        }
    });
    expectOneBoundedExchange();
    expectFaultMet(*server_, GetParam().fault, "GET /api/morning?days=3 HTTP/1.1");
}

INSTANTIATE_TEST_SUITE_P(Service, MorningRefreshFaults, ::testing::ValuesIn(faults),
                         [](const auto& tested) { return std::string(tested.param.name); });

// One item three hours ahead, in the business's own zone.
std::string remindersReply(const std::string& id) {
    const auto fire = date::floor<std::chrono::minutes>(std::chrono::system_clock::now() + 3h);
    const auto at =
        date::format("%Y-%m-%dT%H:%M", date::make_zoned("America/Chicago", fire).get_local_time());
    return nlohmann::json{{"timezone", "America/Chicago"},
                          {"items", {{{"id", id}, {"at", at}, {"title", id}, {"body", ""}}}}}
        .dump();
}

class ReminderRefreshFaults : public RefreshFaults {
protected:
    std::string goodReply() const override { return remindersReply("Fresh"); }
};

TEST_P(ReminderRefreshFaults, TheRemindersOfTheCachedReplyStayScheduled) {
    const std::string cached = remindersReply("Cached");
    Platform::current().defaults->setBytes(Reminders::cacheKey, cached);

    run(Reminders::shared().refresh());

    expectKept(cached, std::string(Reminders::cacheKey), [&](const std::string& id) {
        const auto item = ReminderReply::decode(id == "Fresh" ? good_ : cached)->items.at(0);
        EXPECT_THAT(pending(Notifications::reminderPrefix),
                    ElementsAre(::testing::AllOf(
                        Field(&NotificationRequest::identifier, Reminders::identifierFor(item)),
                        Field(&NotificationRequest::content, Field(&NotificationContent::title, id)))));
    });
    expectOneBoundedExchange();
    expectFaultMet(*server_, GetParam().fault, "GET /api/reminders?days=14 HTTP/1.1");
}

INSTANTIATE_TEST_SUITE_P(Service, ReminderRefreshFaults, ::testing::ValuesIn(faults),
                         [](const auto& tested) { return std::string(tested.param.name); });

} // namespace
} // namespace halvio
