// The agent told by logind that the computer woke from sleep. In these tests the agent's "system
// bus" is the test's private bus (DBUS_SYSTEM_BUS_ADDRESS), where python3-dbusmock plays logind.

#include "support/NotifierFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace halvio::notifier {
namespace {

using namespace fixtures;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Puts the agent and the mock logind on the bus the test session already uses, so a signal sent by
// one can reach the other. An unset variable is turned into an empty string, since a std::string
// cannot be built from a null pointer.
Environment systemBusIsThePrivateBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return {{"DBUS_SYSTEM_BUS_ADDRESS", address ? address : ""}};
}

// Whether a bus connection of process `pid` has asked for logind's sleep signal (the bus's own
// list of match rules).
bool listensForSleep(pid_t pid) {
    GVariant* reply = g_dbus_connection_call_sync(bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus.Debug.Stats", "GetAllMatchRules",
                                                  nullptr, G_VARIANT_TYPE("(a{sas})"), G_DBUS_CALL_FLAGS_NONE,
                                                  2000, nullptr, nullptr);
    // A failed call, or one that takes longer than two seconds, counts as "not listening yet". The
    // callers ask through eventually(), so the question is simply put again.
    if (reply == nullptr)
        return false;
    bool found = false;
    GVariantIter* connections = nullptr;
    g_variant_get(reply, "(a{sas})", &connections);
    const gchar* name = nullptr;
    GVariantIter* rules = nullptr;
    // In the format, & borrows the string from the reply, so the name is not freed but must not be
    // used after the reply is released. The inner list comes as a new iterator in each round, and
    // each round has to free it.
    while (g_variant_iter_next(connections, "{&sas}", &name, &rules)) {
        const gchar* rule = nullptr;
        // The rule text alone is not enough: other connections may ask for the same signal, so the
        // connection must also belong to `pid`.
        while (g_variant_iter_next(rules, "&s", &rule))
            if (std::string_view(rule).find("member='PrepareForSleep'") != std::string_view::npos &&
                ownerPid(name) == pid)
                found = true;
        g_variant_iter_free(rules);
    }
    g_variant_iter_free(connections);
    g_variant_unref(reply);
    return found;
}

class NotifierWake : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no agent is started without the
    // bus and a ready notification daemon.
    void SetUp() override {
        ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr)
            << "run through tests/support/with-private-session.sh";
        ASSERT_NE(bus(), nullptr);
        ASSERT_TRUE(daemon.ready());
    }

    MockNotificationDaemon daemon;
};

TEST_F(NotifierWake, RequestThatFellDueWhileAsleepArrivesWithinASecondOfWaking) {
    AgentProcess agent(systemBusIsThePrivateBus());
    // Owning its bus name shows that the agent is up, which fixes the order of events: agent
    // first, logind second.
    ASSERT_TRUE(eventually([&] { return agent.owns(agentName); }, 5s));
    // logind starting after the agent is still heard.
    MockLogind logind(systemBusIsThePrivateBus());
    ASSERT_TRUE(logind.ready());
    // D-Bus does not keep signals for later subscribers, so one sent before the agent's match rule
    // is registered would be lost and the test would fail by chance.
    ASSERT_TRUE(eventually([&] { return listensForSleep(agent.pid()); }, 5s));

    // With logind, true announces that sleep is about to begin and false that it is over.
    ASSERT_TRUE(logind.emitPrepareForSleep(true));
    // Written without telling the agent, which last looked when it started and next looks a
    // minute later: as if its timer had stood still while the request fell due.
    ASSERT_TRUE(NotificationStore(NotificationStore::defaultPath())
                    .add(inSeconds("fell due asleep", 1s), std::chrono::system_clock::now()));
    // The request is due after 1 s, so at 1.5 s it is about half a second overdue. That nothing
    // has been shown by then proves that the later delivery comes from waking.
    idle(1500ms); // asleep past its instant
    ASSERT_TRUE(daemon.notifyCalls().empty()) << "shown without waking";

    // Read before the signal is sent, so the latency includes sending it. The wait below allows 5
    // s although the limit is 1 s: a slow delivery then fails with its measured time and not just
    // as a missing one.
    const auto woke = Steady::now();
    ASSERT_TRUE(logind.emitPrepareForSleep(false));
    ASSERT_TRUE(eventually([&] { return !daemon.notifyCalls().empty(); }, 5s));
    const auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - woke);
    EXPECT_LT(latency, 1s);
    std::printf("woke to shown: %lld ms\n", static_cast<long long>(latency.count()));
    // Leaves time for a second, unwanted notification; comparing the whole list of summaries would
    // then reveal it.
    idle(300ms);
    EXPECT_EQ(daemon.summaries(), std::vector<std::string>{"fell due asleep"});
    EXPECT_EQ(pendingInStore(), 0u);
    EXPECT_EQ(agent.errors(), "");
}

TEST_F(NotifierWake, WithoutLogindTheAgentDeliversAsBefore) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct Case {
        const char* name;
        Environment environment;
        bool logindComesAndGoes;
    };
    const std::vector<Case> cases = {
        {"no system bus",
         {{"DBUS_SYSTEM_BUS_ADDRESS", std::string("unix:path=") + runtime + "/no-bus"}},
         false},
        {"a system bus without logind", systemBusIsThePrivateBus(), false},
        {"logind went away", systemBusIsThePrivateBus(), true},
    };
    // The daemon serves the whole table and its list of calls keeps growing, so each case waits
    // for the count to pass what the earlier ones left: the second case starts at 1 and waits for
    // 2.
    std::size_t shown = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AgentProcess agent(c.environment);
        ASSERT_TRUE(eventually([&] { return agent.owns(agentName); }, 5s));
        // The mock lives only in this block and is gone before the request is added. Waiting for
        // the match rule first makes sure the agent was really listening to it.
        if (c.logindComesAndGoes) {
            MockLogind logind(c.environment);
            ASSERT_TRUE(logind.ready());
            ASSERT_TRUE(eventually([&] { return listensForSleep(agent.pid()); }, 5s));
        }
        Program program;
        ASSERT_TRUE(program.add(inSeconds(c.name, 1s)));
        ASSERT_TRUE(eventually([&] { return daemon.notifyCalls().size() > shown; }, 4s));
        shown = daemon.notifyCalls().size();
        EXPECT_EQ(daemon.summaries().back(), c.name);
        EXPECT_TRUE(eventually([] { return pendingInStore() == 0; }, 2s)) << "taken out once shown";
        // The agent is stopped before its exit status and error output are read, and before the
        // next case starts another agent that must own the same name.
        agent.stop();
        EXPECT_EQ(agent.exitStatus(), 0);
        EXPECT_EQ(agent.errors(), "");
    }
    // One notification per case: three cases must end at 3.
    EXPECT_EQ(shown, cases.size());
}

} // namespace
} // namespace halvio::notifier
