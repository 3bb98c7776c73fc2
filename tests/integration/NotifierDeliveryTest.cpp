// The agent (halvio-notifier) as a real process on the test's private session bus, delivering to
// python3-dbusmock's mock notification daemon.

#include "platform/BuildSettings.h"
#include "support/NotifierFixtures.h"

#include <csignal>
#include <cstdlib>
#include <date/tz.h>
#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace halvio::notifier {
namespace {

using namespace fixtures;
using halvio::testing::readFile;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// SetUp runs ahead of each TEST_F body, and a failed ASSERT in it keeps the body from running, so
// without a private data directory and a bus no agent is started. The test that forks is a plain
// TEST instead, because SetUp would call bus() before its fork.
class NotifierDelivery : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr)
            << "run through tests/support/with-private-session.sh";
        ASSERT_NE(bus(), nullptr);
    }
};

TEST_F(NotifierDelivery, RequestDueInTwoSecondsIsDeliveredOnceWithItsContentAndLeavesTheStore) {
    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());
    AgentProcess agent;
    ASSERT_TRUE(eventually([&] { return agent.owns(agentName); }, 5s));
    Program program;

    // The steady clock does not jump when the system time is set. It is read before the first add,
    // so the difference taken below covers at least the whole two-second delay.
    const auto added = Steady::now();
    ASSERT_TRUE(program.add(
        inSeconds("summary", 2s, {"Good morning", "Tuesday & co", "3 jobs <today>", true, "morning"})));
    ASSERT_TRUE(program.add(inSeconds("silent", 2s, {"Quiet one", "", "No sound", false, ""})));

    ASSERT_TRUE(eventually([&] { return daemon.notifyCalls().size() >= 2; }, 5s));
    const auto delivered = Steady::now();
    EXPECT_GE(delivered - added, 2s) << "delivered early";
    EXPECT_LT(delivered - added, 3500ms) << "delivered late";

    const auto calls = daemon.notifyCalls();
    ASSERT_EQ(calls.size(), 2u);
    // Both requests fall due within moments of each other, so the test does not rely on their
    // order and tells them apart by summary.
    const auto& summary = calls[0].summary == "Good morning" ? calls[0] : calls[1];
    const auto& silent = calls[0].summary == "Good morning" ? calls[1] : calls[0];
    EXPECT_EQ(summary.appName, "Halvio");
    EXPECT_EQ(summary.replacesId, 0u);
    EXPECT_EQ(summary.icon, std::string(build::applicationId));
    EXPECT_EQ(summary.summary, "Good morning");
    // The mock reads body markup: the subtitle is the bold first line.
    EXPECT_EQ(summary.body, "<b>Tuesday &amp; co</b>\n3 jobs &lt;today&gt;");
    EXPECT_EQ(summary.actions, (std::vector<std::string>{"default", "Open"}));
    // Hint values are compared as text, in which a string keeps its single quotes and a boolean
    // has none. Comparing whole maps also catches a hint too many: the silent request, which has
    // no thread, must carry neither sound-name nor category.
    const std::string entry = "'" + std::string(build::applicationId) + "'";
    EXPECT_EQ(summary.hints, (std::map<std::string, std::string>{{"desktop-entry", entry},
                                                                 {"sound-name", "'message-new-instant'"},
                                                                 {"category", "'x-halvio.morning'"}}));
    // In the desktop notification specification, -1 leaves the time on screen to the notification
    // service.
    EXPECT_EQ(summary.timeout, -1);
    EXPECT_EQ(silent.summary, "Quiet one");
    // An empty subtitle must add neither a bold line nor a line break.
    EXPECT_EQ(silent.body, "No sound");
    EXPECT_EQ(silent.hints,
              (std::map<std::string, std::string>{{"desktop-entry", entry}, {"suppress-sound", "true"}}));

    // The wait above ends at the second call, so a repeated delivery shows only if the count is
    // taken again after a pause.
    idle(1500ms);
    EXPECT_EQ(daemon.notifyCalls().size(), 2u) << "delivered more than once";
    EXPECT_EQ(pendingInStore(), 0u);
    EXPECT_EQ(agent.errors(), "");
}

TEST_F(NotifierDelivery, RequestRemovedBeforeItsTimeIsNeverDelivered) {
    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());
    AgentProcess agent;
    ASSERT_TRUE(eventually([&] { return agent.owns(agentName); }, 5s));
    Program program;
    ASSERT_TRUE(program.add(inSeconds("removed", 2s)));
    ASSERT_TRUE(program.add(inSeconds("kept", 2500ms)));
    // Gives the agent time to take in both requests, so the removal has to reach an agent that may
    // already be waiting for that very instant.
    idle(1s);
    program.remove({"removed"});

    ASSERT_TRUE(eventually([&] { return !daemon.notifyCalls().empty(); }, 5s));
    // Left in place, "removed" would come at 2 s, half a second ahead of "kept", so it would be in
    // the list by now. Comparing the whole list also catches a second "kept".
    idle(1500ms);
    EXPECT_EQ(daemon.summaries(), std::vector<std::string>{"kept"});
}

TEST_F(NotifierDelivery, CalendarTriggerFiresAtItsWallTimeInTheAgentsCurrentZone) {
    // The same wall time is a day apart in these two zones (UTC-10 and UTC+14).
    const char* westZone = "Pacific/Honolulu";
    const char* eastZone = "Pacific/Kiritimati";
    const auto eastNow = date::make_zoned(eastZone, std::chrono::system_clock::now()).get_local_time();
    // At 10:15:42 UTC on 5 May it is 00:15:42 on 6 May in the east zone, which makes the wall time
    // 00:14 on 6 May. The west zone then reads 00:15:42 on 5 May, so there the same wall time is
    // still almost 24 hours ahead.
    const auto wall = std::chrono::floor<std::chrono::minutes>(eastNow) - std::chrono::minutes{1};
    const date::year_month_day day{std::chrono::floor<date::days>(wall)};
    const date::hh_mm_ss<std::chrono::minutes> time{wall - std::chrono::floor<date::days>(wall)};
    const CalendarTrigger trigger{int(day.year()), int(unsigned(day.month())), int(unsigned(day.day())),
                                  int(time.hours().count()), int(time.minutes().count())};

    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());
    {
        // TZ is set for the agent's process alone; the test itself names its zones explicitly and
        // does not depend on its own.
        AgentProcess agent(Environment{{"TZ", westZone}});
        ASSERT_TRUE(eventually([&] { return agent.owns(agentName); }, 5s));
        Program program;
        ASSERT_TRUE(program.add({"wall time", {"wall time", "", "", true, ""}, trigger}));
        // A request that must arrive proves that this agent is delivering. Without it, the absence
        // of "wall time" could just as well mean that the agent does nothing.
        ASSERT_TRUE(program.add(inSeconds("sentinel", 1s)));
        ASSERT_TRUE(eventually([&] { return !daemon.notifyCalls().empty(); }, 4s));
        idle(1s);
        EXPECT_EQ(daemon.summaries(), std::vector<std::string>{"sentinel"})
            << "due only in a day in " << westZone;
    }

    // The computer moves to the other zone while the agent is not running: there the wall time
    // fell due a minute ago, so the agent delivers it when it next runs.
    AgentProcess agent(Environment{{"TZ", eastZone}});
    // The mock outlives both agents, so its log still holds the sentinel and the awaited call is
    // the second. Nothing is added here: the request has to come from the store that the first
    // agent left behind.
    ASSERT_TRUE(eventually([&] { return daemon.notifyCalls().size() >= 2; }, 4s));
    idle(1s);
    EXPECT_EQ(daemon.summaries(), (std::vector<std::string>{"sentinel", "wall time"}));
    EXPECT_EQ(pendingInStore(), 0u);
}

TEST(NotifierDeliveryAfterExit, RequestScheduledByAProgramThatHasExitedIsDeliveredAtItsTime) {
    // The program runs in a child process forked before this process touches GLib, which cannot
    // be used across a fork once its threads run. ctest runs each test in a process of its own.
    if (fs::exists("/proc/self/task") &&
        std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator{}) != 1)
        GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
    // The pipe holds the child back until the activation file and the mock daemon are in place,
    // although the fork has to come before both.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t programPid = fork();
    ASSERT_GE(programPid, 0);
    if (programPid == 0) {
        // With its own copy of the write end closed, the child's read returns 0 if the parent ends
        // without writing, and the child exits with 2 instead of waiting forever.
        close(go[1]);
        char start = 0;
        if (read(go[0], &start, 1) != 1)
            _exit(2);
        // The bus starts the agent from its activation file: the program starts nothing itself.
        Program program("");
        const bool added = program.add(
            inSeconds("reminder", 2s, {"Call Ada", "Acme Ltd", "In 15 minutes", true, "reminders"}));
        const bool agentRuns = eventually([] { return ownerPid(agentName).has_value(); }, 5s);
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // process. Status 0 needs both a stored request and an agent that owns its name.
        _exit(added && agentRuns ? 0 : 1);
    }
    close(go[0]);

    installActivationFile();
    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());
    // Taken before the go byte is written, and so before the child can add its request: a delivery
    // less than 2 s after this point is certainly early.
    const auto started = Steady::now();
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    int status = -1;
    // WNOHANG lets the wait time out if the child hangs; the 8 s leave room for the child's own 5
    // s wait. The successful call also reaps the child. Unreaped, it would remain as a zombie, and
    // the kill(programPid, 0) below would still succeed.
    ASSERT_TRUE(eventually([&] { return waitpid(programPid, &status, WNOHANG) == programPid; }, 8s));
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the program could not add the request or the agent did not start";
    const auto agentPid = ownerPid(agentName);
    ASSERT_TRUE(agentPid);
    EXPECT_NE(*agentPid, programPid);
    EXPECT_EQ(kill(programPid, 0), -1) << "the program has exited";

    ASSERT_TRUE(eventually([&] { return !daemon.notifyCalls().empty(); }, 6s));
    EXPECT_GE(Steady::now() - started, 2s) << "delivered early";
    idle(1s);
    const auto calls = daemon.notifyCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary, "Call Ada");
    EXPECT_EQ(calls[0].body, "<b>Acme Ltd</b>\nIn 15 minutes");
    EXPECT_EQ(pendingInStore(), 0u);
    // The bus started this agent, so no AgentProcess object here stands for it and the test
    // signals it by pid.
    kill(*agentPid, SIGTERM);
}

TEST_F(NotifierDelivery, WithoutAnActivationFileTheProgramStartsTheAgentItself) {
    // An agent left running would own the name already, and the test would then prove nothing
    // about who started it.
    ASSERT_FALSE(ownerPid(agentName));
    Program program(HALVIO_NOTIFIER_PATH);
    // An hour ahead, so that no delivery falls into the test, which has no mock daemon.
    ASSERT_TRUE(program.add(inSeconds("later", 1h)));
    ASSERT_TRUE(eventually([] { return ownerPid(agentName).has_value(); }, 5s));
    const pid_t agentPid = *ownerPid(agentName);
    EXPECT_NE(agentPid, getpid());
    // Once running, further changes only ask it to look again.
    ASSERT_TRUE(program.add(inSeconds("later too", 1h)));
    idle(500ms);
    EXPECT_EQ(ownerPid(agentName), agentPid);
    kill(agentPid, SIGTERM);
}

TEST_F(NotifierDelivery, OnlyOneAgentRuns) {
    AgentProcess first;
    ASSERT_TRUE(eventually([&] { return first.owns(agentName); }, 5s));
    AgentProcess second;
    // The second agent must give way by itself and with status 0: finding the name taken is a
    // normal outcome, and the first agent keeps it.
    ASSERT_TRUE(second.exitsWithin(3s));
    EXPECT_EQ(second.exitStatus(), 0);
    EXPECT_TRUE(first.owns(agentName));
}

// Context switches of all the agent's threads: each wake-up is at least one.
long contextSwitches(pid_t pid) {
    long total = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream status(task.path() / "status");
        // rfind(prefix, 0) == 0 tests only the start of the line, so the nonvoluntary line is not
        // taken for the voluntary one it contains. For "voluntary_ctxt_switches:", a tab and 150,
        // stol skips the tab and adds 150.
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

// Reads the resident set size from a line such as "VmRSS: 9216 kB": substr(6) drops the label and
// stol stops at the unit, giving 9216. The result is -1 if the process or the line is not there.
long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST_F(NotifierDelivery, IdleAgentStaysSmallAndDoesNotPoll) {
    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());
    AgentProcess agent;
    ASSERT_TRUE(eventually([&] { return agent.owns(agentName); }, 5s));
    Program program;
    // One delivery before measuring brings in whatever memory and threads delivering needs. The
    // request for tomorrow leaves the agent with an instant to wait for, not an empty store.
    ASSERT_TRUE(program.add(inSeconds("warm-up", 0ms)));
    ASSERT_TRUE(program.add(inSeconds("tomorrow", 24h)));
    ASSERT_TRUE(eventually([&] { return !daemon.notifyCalls().empty(); }, 5s));
    idle(500ms);

    const long before = contextSwitches(agent.pid());
    // An agent that looked every 100 ms would add about 30 switches in this span.
    idle(3s);
    // At most its once-a-minute look falls into the span.
    EXPECT_LE(contextSwitches(agent.pid()) - before, 2);
    EXPECT_LT(residentKilobytes(agent.pid()), 16 * 1024);
}

TEST_F(NotifierDelivery, WithoutANotificationServiceTheRequestStaysPendingAndNothingOfItIsLogged) {
    AgentProcess agent;
    ASSERT_TRUE(eventually([&] { return agent.owns(agentName); }, 5s));
    Program program;
    ASSERT_TRUE(
        program.add(inSeconds("secret", 0ms, {"Secret title", "Secret subtitle", "Secret body", true, ""})));
    // No mock daemon exists in this test, so the delivery has to fail, and the agent's error
    // output is the sign that it was tried.
    ASSERT_TRUE(eventually([&] { return !agent.errors().empty(); }, 5s)) << "the failure is reported";
    idle(500ms);
    EXPECT_EQ(pendingInStore(), 1u) << "kept for the next try";
    // Title, subtitle and body all contain "Secret", so one search covers the three. It is
    // case-sensitive, so the identifier "secret" does not count.
    EXPECT_EQ(agent.errors().find("Secret"), std::string::npos) << agent.errors();
}

TEST_F(NotifierDelivery, ClickOpensTheProgramThroughItsDesktopEntry) {
    const fs::path data = std::getenv("XDG_DATA_HOME");
    const fs::path opened = data / "opened";
    const fs::path script = data / "open-program.sh";
    // The script appends, so each launch leaves a line of its own and the comparison at the end
    // fails if the program is opened twice.
    std::ofstream(script) << "#!/bin/sh\necho \"opened $XDG_ACTIVATION_TOKEN\" >> '" << opened.string()
                          << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    // Desktop entries are looked up in the applications directory below XDG_DATA_HOME, by the
    // application id plus ".desktop". Script and entry are written before the agent starts.
    fs::create_directories(data / "applications");
    std::ofstream(data / "applications" / (std::string(build::applicationId) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=Halvio\nExec=" << script.string() << "\n";

    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());
    AgentProcess agent;
    ASSERT_TRUE(eventually([&] { return agent.owns(agentName); }, 5s));
    Program program;
    ASSERT_TRUE(program.add(inSeconds("now", 0ms)));
    ASSERT_TRUE(eventually([&] { return !daemon.notifyCalls().empty(); }, 5s));

    // The mock numbers its notifications from 1; 99 is someone else's.
    daemon.emit("ActionInvoked", 99, "default");
    // The token arrives in a signal of its own ahead of the click, so the agent has to keep it
    // until ActionInvoked names the same notification. A launch for 99 would have added a line
    // without this token.
    daemon.emit("ActivationToken", 1, "token-1");
    daemon.emit("ActionInvoked", 1, "default");
    ASSERT_TRUE(eventually([&] { return fs::exists(opened); }, 5s));
    // The shell creates the file before echo has written to it, so its existence alone does not
    // mean that the line is complete. The pause also leaves time for an unwanted second launch.
    idle(500ms);
    EXPECT_EQ(readFile(opened), "opened token-1\n");
}

TEST_F(NotifierDelivery, ClickActivatesTheRunningProgramWithoutADesktopEntry) {
    const std::string id(build::applicationId);
    // The test process takes the application id on the session bus and so plays the running
    // program. An activation sent to that id arrives here as the "activate" signal.
    GApplication* running = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    int activations = 0;
    // The unary plus turns the lambda into a plain function pointer, which G_CALLBACK can cast.
    // The counter travels as user data, so it has to outlive the connection.
    g_signal_connect(running, "activate",
                     G_CALLBACK(+[](GApplication*, gpointer count) { ++*static_cast<int*>(count); }),
                     &activations);
    ASSERT_TRUE(g_application_register(running, nullptr, nullptr));

    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());
    AgentProcess agent;
    ASSERT_TRUE(eventually([&] { return agent.owns(agentName); }, 5s));
    Program program;
    ASSERT_TRUE(program.add(inSeconds("now", 0ms)));
    ASSERT_TRUE(eventually([&] { return !daemon.notifyCalls().empty(); }, 5s));

    daemon.emit("ActionInvoked", 1, "default");
    EXPECT_TRUE(eventually([&] { return activations == 1; }, 5s));
    // Only "default" may activate the program; after the pause the count must still be 1.
    daemon.emit("ActionInvoked", 1, "another-action");
    idle(500ms);
    EXPECT_EQ(activations, 1);
    g_object_unref(running);
}

} // namespace
} // namespace halvio::notifier
