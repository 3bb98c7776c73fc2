// The schedulers on the real backends together: libsoup against a loopback HTTPS feed, the settings
// file, the desktop notification store and the real main loop.
#include "async/Spawn.h"
#include "notifications/Calendar.h"
#include "notifications/MorningSummary.h"
#include "notifications/Reminders.h"
#include "notifier/DesktopNotificationCenter.h"
#include "notifier/NotificationStore.h"
#include "platform/BuildSettings.h"
#include "platform/linux/GlibMainQueue.h"
#include "platform/linux/KeyFileDefaults.h"
#include "platform/linux/SoupHttpClient.h"
#include "platform/linux/SystemClock.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RecordingWebsiteData.h"
#include "support/RealLoop.h"
#include "support/TestHttpsServer.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace halvio {
namespace {

using namespace std::chrono_literals;

// Installs a platform whose network, settings file and notification store are real, while secrets
// and website data are test doubles. Each test sets the server's reply, runs one refresh to its
// end and then reads the results back from disk.
class SchedulersEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixes the local zone whatever the machine uses, and makes it differ from the feed's
        // America/Chicago, so that a missing conversion shows.
        setenv("TZ", "Europe/Berlin", 1);
        trust_ = g_tls_file_database_new(testing::tlsFile("ca.pem").c_str(), nullptr);
        ASSERT_NE(trust_, nullptr);
        queue_ = std::make_shared<GlibMainQueue>();
        clock_ = std::make_shared<SystemClock>();
        auto secrets = std::make_shared<testing::MemorySecretStore>();
        // The stored sign-in link carries both things a refresh needs: its host sends the requests
        // to the loopback server, and its key is the one the server later finds in the x-crm-key
        // header.
        secrets->add(build::keychainService, "signin-link", "Halvio sign-in",
                     server_.url("/?key=abcdefghijklmnop"));
        // The schedulers use no desktop applications, process or application activity.
        Platform::install({queue_, clock_, secrets, std::make_shared<KeyFileDefaults>(),
                           std::make_shared<notifier::DesktopNotificationCenter>(
                               *queue_, *clock_, notifier::NotificationStore::defaultPath(), ""),
                           std::make_shared<testing::RecordingWebsiteData>(),
                           std::make_shared<SoupHttpClient>(trust_), nullptr, nullptr, nullptr});
    }
    // The platform is emptied first, so what was installed is let go before the fixture gives up
    // its own reference to the trust store.
    void TearDown() override {
        Platform::install({});
        g_object_unref(trust_);
        unsetenv("TZ");
    }

    void run(async::Task<void> task) {
        bool done = false;
        // The task and the flag are passed as parameters because a coroutine keeps those in its
        // own frame. Captures would stay in the temporary lambda, which is gone by the time the
        // loop resumes the coroutine.
        async::spawn(*queue_, [](async::Task<void> work, bool* finished) -> async::Task<void> {
            co_await std::move(work);
            *finished = true;
        }(std::move(task), &done));
        ASSERT_TRUE(testing::iterateUntil(
            queue_->context(), [&] { return done; }, 10s));
    }

    // Opens the store anew at the path the notification center was given, so the tests do not
    // depend on what the center holds in memory.
    std::vector<notifier::StoredRequest> stored() const {
        return notifier::NotificationStore(notifier::NotificationStore::defaultPath()).pending();
    }

    testing::TestServer server_{testing::tlsFile("server.pem"), testing::tlsFile("server-key.pem")};
    GTlsDatabase* trust_ = nullptr;
    std::shared_ptr<GlibMainQueue> queue_;
    std::shared_ptr<SystemClock> clock_;
};

TEST_F(SchedulersEndToEnd, RemindersFromTheFeedLandInTheStoreAtTheLocalWallTime) {
    // The feed gives times to the minute, so the seconds are cut off here; otherwise the expected
    // trigger could differ from the one read back from the text.
    const auto fire = date::floor<std::chrono::minutes>(std::chrono::system_clock::now() + 3h);
    // The same instant as a Chicago wall time: in January, 15:00 UTC is written as 09:00 here and
    // must end up in the store as 16:00 in Berlin.
    const auto at =
        date::format("%Y-%m-%dT%H:%M", date::make_zoned("America/Chicago", fire).get_local_time());
    // The extra braces around the item make "items" an array holding one object; the innermost
    // pairs become that object's keys and values.
    const std::string body =
        nlohmann::json{{"timezone", "America/Chicago"},
                       {"items", {{{"id", "job-7"}, {"at", at}, {"title", "T"}, {"body", "B"}}}}}
            .dump();
    server_.replies["/api/reminders"] = {200, "application/json", body, {}};

    run(Reminders::shared().refresh());

    ASSERT_EQ(server_.received.size(), 1u);
    EXPECT_EQ(server_.received[0].path, "/api/reminders");
    EXPECT_EQ(testing::valuesOf(server_.received[0].headers, "x-crm-key"),
              std::vector<std::string>{"abcdefghijklmnop"});
    const auto pending = stored();
    ASSERT_EQ(pending.size(), 1u);
    // The identifier keeps the feed's own Chicago text, whereas the trigger below is in Berlin
    // time.
    EXPECT_EQ(pending[0].request.identifier, "reminder-job-7@" + at);
    EXPECT_EQ(pending[0].request.trigger,
              NotificationTrigger(calendar::triggerFor(fire, *date::locate_zone("Europe/Berlin"))));
    EXPECT_EQ(KeyFileDefaults().bytes("reminders.cache"), body) << "the exact bytes, in the settings file";
}

TEST_F(SchedulersEndToEnd, AKeyNoLongerAcceptedGivesTheGenericMorningSummary) {
    // Something has to be cached beforehand, or the final check that the cache is gone would pass
    // without anything having been removed.
    Platform::current().defaults->setBytes("morning.cache", R"({"days":[]})");
    server_.replies["/api/morning"] = {401, "application/json", "{}", {}};

    run(MorningSummary::shared().refresh());

    const auto pending = stored();
    // The number depends on the hour at which the test runs, since today's summary may already be
    // past.
    ASSERT_GE(pending.size(), 6u);
    ASSERT_LE(pending.size(), 7u);
    for (const auto& request : pending) {
        EXPECT_TRUE(request.request.identifier.starts_with("morning-"));
        EXPECT_EQ(request.request.content.title, "Good morning");
    }
    // A rejected key clears the cached reply as well, so the old days cannot come back at a later
    // refresh.
    EXPECT_EQ(KeyFileDefaults().bytes("morning.cache"), std::nullopt);
}

} // namespace
} // namespace halvio
