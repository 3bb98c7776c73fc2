// The program and the agent writing the store at once: the program adds, replaces and removes
// requests (from its main loop and from a second connection on a thread) while the agent, a
// process of its own, delivers the due ones and takes them out.

#include "support/NotifierFixtures.h"

#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

namespace halvio::notifier {
namespace {

using namespace fixtures;
using namespace std::chrono_literals;

std::string numbered(const char* prefix, int i) {
    return std::string(prefix) + " " + std::to_string(i);
}

TEST(NotificationStoreConcurrency, ProgramAndAgentWritingAtOnceLoseNoRequest) {
    ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr) << "run through tests/support/with-private-session.sh";
    ASSERT_NE(bus(), nullptr);
    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());
    AgentProcess agent;
    ASSERT_TRUE(eventually([&] { return agent.owns(agentName); }, 5s));
    Program program;

    constexpr int count = 40;
    constexpr int later = 10;
    for (int i = 0; i < later; ++i)
        ASSERT_TRUE(program.add(inSeconds(numbered("cancelled", i), 1h)));

    // The thread adds due requests and keeps replacing later ones; it does not tell the agent.
    std::atomic<bool> threadFailed = false;
    std::thread writer([&threadFailed] {
        NotificationStore store(NotificationStore::defaultPath());
        for (int i = 0; i < count; ++i) {
            const auto now = std::chrono::system_clock::now();
            if (!store.add(inSeconds(numbered("thread", i), 0ms), now) ||
                !store.add(inSeconds(numbered("later", i % later), 1h,
                                     {"edit " + std::to_string(i), "", "", true, ""}),
                           now))
                threadFailed = true;
        }
    });
    for (int i = 0; i < count; ++i) {
        ASSERT_TRUE(program.add(inSeconds(numbered("program", i), 0ms)));
        if (i < later)
            program.remove({numbered("cancelled", i)});
    }
    writer.join();
    ASSERT_FALSE(threadFailed) << "a change of the thread failed";
    // Tells the agent after the thread's last change too.
    ASSERT_TRUE(program.add(inSeconds("last", 0ms)));

    std::set<std::string> due = {"last"};
    for (int i = 0; i < count; ++i) {
        due.insert(numbered("thread", i));
        due.insert(numbered("program", i));
    }
    ASSERT_TRUE(eventually([&] { return daemon.notifyCalls().size() >= due.size(); }, 20s))
        << daemon.notifyCalls().size() << " of " << due.size() << " shown";
    idle(500ms);
    std::map<std::string, int> shown;
    for (const auto& summary : daemon.summaries())
        ++shown[summary];
    for (const auto& identifier : due)
        EXPECT_EQ(shown[identifier], 1) << identifier;
    EXPECT_EQ(shown.size(), due.size()) << "a request that was not due was shown";

    std::map<std::string, std::string> pending;
    for (const auto& stored : NotificationStore(NotificationStore::defaultPath()).pending())
        pending[stored.request.identifier] = stored.request.content.title;
    std::map<std::string, std::string> expected;
    for (int i = count - later; i < count; ++i)
        expected[numbered("later", i % later)] = "edit " + std::to_string(i);
    EXPECT_EQ(pending, expected) << "later requests keep their last form; cancelled ones are gone";
}

} // namespace
} // namespace halvio::notifier
