// The agent killed (SIGKILL) at random moments while it delivers a burst of due requests, and
// started again after each kill.

#include "support/NotifierFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <string>

namespace halvio::notifier {
namespace {

using namespace fixtures;
using namespace std::chrono_literals;

std::map<std::string, int> shownCounts(const MockNotificationDaemon& daemon) {
    std::map<std::string, int> counts;
    for (const auto& summary : daemon.summaries())
        ++counts[summary];
    return counts;
}

std::set<std::string> pendingIdentifiers() {
    std::set<std::string> identifiers;
    for (const auto& stored : NotificationStore(NotificationStore::defaultPath()).pending())
        identifiers.insert(stored.request.identifier);
    return identifiers;
}

// HALVIO_TEST_SEED repeats a run.
unsigned seedOfThisRun() {
    if (const char* given = std::getenv("HALVIO_TEST_SEED"))
        return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

TEST(NotifierCrash, KilledDuringABurstEveryRequestArrivesAndOnlyTheOneInFlightArrivesTwice) {
    ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr) << "run through tests/support/with-private-session.sh";
    ASSERT_NE(bus(), nullptr);
    const unsigned seed = seedOfThisRun();
    SCOPED_TRACE("HALVIO_TEST_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };

    constexpr int burst = 50;
    constexpr int killsWanted = 10;
    std::vector<std::string> burstIdentifiers;
    {
        NotificationStore store(NotificationStore::defaultPath());
        const auto addedAt = std::chrono::system_clock::now() - 1min;
        for (int i = 0; i < burst; ++i) {
            burstIdentifiers.push_back("request " + std::to_string(i));
            ASSERT_TRUE(store.add(inSeconds(burstIdentifiers.back(), 0ms), addedAt));
        }
    }
    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());

    // A request that an agent showed but that was still in the store when it was killed: the next
    // agent shows it again.
    std::map<std::string, int> showAgain;
    int kills = 0;
    while (kills < killsWanted) {
        const auto pendingAtStart = pendingIdentifiers();
        if (pendingAtStart.empty())
            break;
        SCOPED_TRACE("kill " + std::to_string(kills + 1));
        const auto shownAtStart = shownCounts(daemon);
        const std::size_t callsAtStart = daemon.notifyCalls().size();
        AgentProcess agent;
        const auto deliveriesFirst = std::min<std::size_t>(pick(0, 6), pendingAtStart.size());
        if (deliveriesFirst == 0)
            idle(std::chrono::milliseconds(pick(0, 80))); // somewhere in its start
        else
            eventually([&] { return daemon.notifyCalls().size() >= callsAtStart + deliveriesFirst; }, 10s);
        idle(std::chrono::milliseconds(pick(0, 3)));
        ASSERT_TRUE(agent.kill());
        ++kills;
        // The bus hands the daemon what the agent sent before it takes the dead agent's name away,
        // so once the name is gone the daemon's log holds every call the agent made.
        ASSERT_TRUE(eventually([] { return !ownerPid(agentName).has_value(); }, 5s));

        auto shownAtKill = shownCounts(daemon);
        std::vector<std::string> shownAndKept;
        for (const auto& identifier : pendingIdentifiers())
            if (shownAtKill[identifier] >
                (shownAtStart.contains(identifier) ? shownAtStart.at(identifier) : 0))
                shownAndKept.push_back(identifier);
        EXPECT_LE(shownAndKept.size(), 1u) << "more than the one in flight was shown and kept";
        for (const auto& identifier : shownAndKept)
            ++showAgain[identifier];
    }

    {
        AgentProcess agent;
        ASSERT_TRUE(eventually([] { return pendingIdentifiers().empty(); }, 20s))
            << pendingIdentifiers().size() << " left after " << kills << " kills";
        agent.stop();
    }
    const auto shown = shownCounts(daemon);
    int duplicates = 0;
    for (const auto& identifier : burstIdentifiers) {
        const auto found = shown.find(identifier);
        const int count = found == shown.end() ? 0 : found->second;
        EXPECT_EQ(count, 1 + showAgain[identifier]) << identifier;
        duplicates += std::max(count - 1, 0);
    }
    EXPECT_EQ(shown.size(), burstIdentifiers.size()) << "something else was shown";
    std::printf("seed %u: %d kills, %d requests shown twice\n", seed, kills, duplicates);
}

} // namespace
} // namespace halvio::notifier
