// The agent (halvio-notifier) as a real process on the test's private session bus, delivering to
// python3-dbusmock's mock notification daemon.

#include "async/Spawn.h"
#include "notifier/DesktopNotificationCenter.h"
#include "notifier/NotifierBuildSettings.h"
#include "platform/BuildSettings.h"
#include "platform/linux/GlibMainQueue.h"
#include "platform/linux/SystemClock.h"
#include "support/Files.h"
#include "support/RealLoop.h"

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

using halvio::testing::readFile;
using halvio::testing::writeFile;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

const std::string agentName(build::notifier::busName);

GDBusConnection* bus() {
    static GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return connection;
}

// Runs the main context until `condition` holds or `limit` passes; whether it held.
template <typename Condition> bool eventually(Condition condition, std::chrono::milliseconds limit) {
    return halvio::testing::iterateUntil(nullptr, condition, limit);
}

void idle(std::chrono::milliseconds span) {
    eventually([] { return false; }, span);
}

std::optional<pid_t> ownerPid(const std::string& name) {
    GVariant* reply = g_dbus_connection_call_sync(bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                  g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (reply == nullptr)
        return std::nullopt;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

struct NotifyCall {
    std::string appName;
    guint32 replacesId = 0;
    std::string icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::map<std::string, std::string> hints; // values as GVariant text
    gint32 timeout = 0;
};

// python3-dbusmock's notification daemon; it records every call.
class MockNotificationDaemon {
public:
    MockNotificationDaemon() {
        const char* argv[] = {HALVIO_SYSTEM_PYTHON,  "-m",   "dbusmock", "--session", "-t",
                              "notification_daemon", nullptr};
        process_ = g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_SILENCE, nullptr);
        ready_ =
            process_ != nullptr && eventually([] { return ownerPid("org.freedesktop.Notifications"); }, 10s);
    }
    ~MockNotificationDaemon() {
        if (process_ != nullptr) {
            g_subprocess_send_signal(process_, SIGTERM);
            g_subprocess_wait(process_, nullptr, nullptr);
            g_object_unref(process_);
        }
    }
    MockNotificationDaemon(const MockNotificationDaemon&) = delete;
    MockNotificationDaemon& operator=(const MockNotificationDaemon&) = delete;

    bool ready() const { return ready_; }

    std::vector<NotifyCall> notifyCalls() const {
        std::vector<NotifyCall> calls;
        GVariant* reply = g_dbus_connection_call_sync(
            bus(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.DBus.Mock", "GetMethodCalls", g_variant_new("(s)", "Notify"),
            G_VARIANT_TYPE("(a(tav))"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (reply == nullptr)
            return calls;
        GVariant* list = g_variant_get_child_value(reply, 0);
        for (gsize i = 0; i < g_variant_n_children(list); ++i) {
            GVariant* call = g_variant_get_child_value(list, i);
            GVariant* args = g_variant_get_child_value(call, 1);
            auto arg = [&](gsize index) {
                GVariant* boxed = g_variant_get_child_value(args, index);
                GVariant* value = g_variant_get_variant(boxed);
                g_variant_unref(boxed);
                return value;
            };
            auto text = [&](gsize index) {
                GVariant* value = arg(index);
                std::string result = g_variant_get_string(value, nullptr);
                g_variant_unref(value);
                return result;
            };
            NotifyCall notify;
            notify.appName = text(0);
            GVariant* replaces = arg(1);
            notify.replacesId = g_variant_get_uint32(replaces);
            g_variant_unref(replaces);
            notify.icon = text(2);
            notify.summary = text(3);
            notify.body = text(4);
            GVariant* actions = arg(5);
            for (gsize a = 0; a < g_variant_n_children(actions); ++a) {
                GVariant* action = g_variant_get_child_value(actions, a);
                notify.actions.emplace_back(g_variant_get_string(action, nullptr));
                g_variant_unref(action);
            }
            g_variant_unref(actions);
            GVariant* hints = arg(6);
            GVariantIter iter;
            g_variant_iter_init(&iter, hints);
            const gchar* key = nullptr;
            GVariant* value = nullptr;
            while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
                gchar* printed = g_variant_print(value, FALSE);
                notify.hints[key] = printed;
                g_free(printed);
                g_variant_unref(value);
            }
            g_variant_unref(hints);
            GVariant* timeout = arg(7);
            notify.timeout = g_variant_get_int32(timeout);
            g_variant_unref(timeout);
            calls.push_back(std::move(notify));
            g_variant_unref(args);
            g_variant_unref(call);
        }
        g_variant_unref(list);
        g_variant_unref(reply);
        return calls;
    }

    std::vector<std::string> summaries() const {
        std::vector<std::string> result;
        for (const auto& call : notifyCalls())
            result.push_back(call.summary);
        return result;
    }

    // The service emits `signal` ("ActionInvoked", …) with a notification id and a text.
    void emit(const char* signal, guint32 id, const char* text) const {
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
        g_variant_builder_add(&args, "v", g_variant_new_uint32(id));
        g_variant_builder_add(&args, "v", g_variant_new_string(text));
        GVariant* reply = g_dbus_connection_call_sync(
            bus(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.DBus.Mock", "EmitSignal",
            g_variant_new("(sssav)", "org.freedesktop.Notifications", signal, "us", &args), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (reply != nullptr)
            g_variant_unref(reply);
    }

private:
    GSubprocess* process_ = nullptr;
    bool ready_ = false;
};

// One halvio-notifier process; its standard error goes to a file for inspection.
class AgentProcess {
public:
    explicit AgentProcess(const std::string& timeZone = "") {
        const char* data = std::getenv("XDG_DATA_HOME");
        errors_ = fs::path(data ? data : "/tmp") / ("agent-stderr-" + std::to_string(++started_));
        GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
        if (!timeZone.empty())
            g_subprocess_launcher_setenv(launcher, "TZ", timeZone.c_str(), TRUE);
        g_subprocess_launcher_set_stderr_file_path(launcher, errors_.c_str());
        const char* argv[] = {HALVIO_NOTIFIER_PATH, nullptr};
        process_ = g_subprocess_launcher_spawnv(launcher, argv, nullptr);
        g_object_unref(launcher);
        if (process_ != nullptr)
            g_subprocess_wait_async(process_, nullptr, &AgentProcess::onExit, &exited_);
    }
    ~AgentProcess() {
        stop();
        g_clear_object(&process_);
    }
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;

    pid_t pid() const {
        return process_ ? static_cast<pid_t>(std::stoi(g_subprocess_get_identifier(process_))) : -1;
    }
    bool owns(const std::string& name) const { return ownerPid(name) == pid(); }
    bool exitsWithin(std::chrono::milliseconds limit) const {
        return eventually([this] { return exited_; }, limit);
    }
    int exitStatus() const { return g_subprocess_get_exit_status(process_); }
    std::string errors() const { return readFile(errors_); }

    void stop() {
        if (process_ == nullptr || exited_)
            return;
        g_subprocess_send_signal(process_, SIGTERM);
        if (!exitsWithin(5s))
            g_subprocess_force_exit(process_);
        eventually([this] { return exited_; }, 2s);
    }

private:
    static void onExit(GObject*, GAsyncResult*, gpointer exited) { *static_cast<bool*>(exited) = true; }

    static inline int started_ = 0;
    GSubprocess* process_ = nullptr;
    fs::path errors_;
    bool exited_ = false;
};

// The program's side: the desktop centre on the real main loop.
class Program {
public:
    explicit Program(std::string agentPath = "")
        : center_(queue_, clock_, NotificationStore::defaultPath(), std::move(agentPath)) {}

    bool add(NotificationRequest request) { return run(center_.add(std::move(request))); }
    void remove(std::vector<std::string> identifiers) {
        std::optional<bool> done;
        async::spawn(queue_, removeThen(center_.removePending(std::move(identifiers)), &done));
        eventually([&] { return done.has_value(); }, 5s);
    }

private:
    static async::Task<void> into(async::Task<bool> task, std::optional<bool>* result) {
        *result = co_await std::move(task);
    }
    static async::Task<void> removeThen(async::Task<void> task, std::optional<bool>* done) {
        co_await std::move(task);
        *done = true;
    }
    bool run(async::Task<bool> task) {
        std::optional<bool> result;
        async::spawn(queue_, into(std::move(task), &result));
        eventually([&] { return result.has_value(); }, 5s);
        return result.value_or(false);
    }

    GlibMainQueue queue_;
    SystemClock clock_;
    DesktopNotificationCenter center_;
};

NotificationRequest inSeconds(std::string identifier, std::chrono::milliseconds interval,
                              NotificationContent content = {}) {
    if (content.title.empty())
        content.title = identifier;
    return {std::move(identifier), std::move(content), TimeIntervalTrigger{interval}};
}

std::size_t pendingInStore() {
    return NotificationStore(NotificationStore::defaultPath()).pending().size();
}

void installActivationFile() {
    const fs::path services = fs::path(std::getenv("XDG_DATA_HOME")) / "dbus-1" / "services";
    fs::create_directories(services);
    fs::copy_file(HALVIO_NOTIFIER_SERVICE_FILE, services / (agentName + ".service"),
                  fs::copy_options::overwrite_existing);
}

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
    const auto& summary = calls[0].summary == "Good morning" ? calls[0] : calls[1];
    const auto& silent = calls[0].summary == "Good morning" ? calls[1] : calls[0];
    EXPECT_EQ(summary.appName, "Halvio");
    EXPECT_EQ(summary.replacesId, 0u);
    EXPECT_EQ(summary.icon, "");
    EXPECT_EQ(summary.summary, "Good morning");
    // The mock reads body markup: the subtitle is the bold first line.
    EXPECT_EQ(summary.body, "<b>Tuesday &amp; co</b>\n3 jobs &lt;today&gt;");
    EXPECT_EQ(summary.actions, (std::vector<std::string>{"default", "Open"}));
    const std::string entry = "'" + std::string(build::applicationId) + "'";
    EXPECT_EQ(summary.hints, (std::map<std::string, std::string>{{"desktop-entry", entry},
                                                                 {"sound-name", "'message-new-instant'"},
                                                                 {"category", "'morning'"}}));
    EXPECT_EQ(summary.timeout, -1);
    EXPECT_EQ(silent.summary, "Quiet one");
    EXPECT_EQ(silent.body, "No sound");
    EXPECT_EQ(silent.hints,
              (std::map<std::string, std::string>{{"desktop-entry", entry}, {"suppress-sound", "true"}}));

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
    idle(1s);
    program.remove({"removed"});

    ASSERT_TRUE(eventually([&] { return !daemon.notifyCalls().empty(); }, 5s));
    idle(1500ms);
    EXPECT_EQ(daemon.summaries(), std::vector<std::string>{"kept"});
}

TEST_F(NotifierDelivery, CalendarTriggerFiresAtItsWallTimeInTheAgentsCurrentZone) {
    // The same wall time is a day apart in these two zones (UTC-10 and UTC+14).
    const char* westZone = "Pacific/Honolulu";
    const char* eastZone = "Pacific/Kiritimati";
    const auto eastNow = date::make_zoned(eastZone, std::chrono::system_clock::now()).get_local_time();
    const auto wall = std::chrono::floor<std::chrono::minutes>(eastNow) - std::chrono::minutes{1};
    const date::year_month_day day{std::chrono::floor<date::days>(wall)};
    const date::hh_mm_ss<std::chrono::minutes> time{wall - std::chrono::floor<date::days>(wall)};
    const CalendarTrigger trigger{int(day.year()), int(unsigned(day.month())), int(unsigned(day.day())),
                                  int(time.hours().count()), int(time.minutes().count())};

    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());
    {
        AgentProcess agent(westZone);
        ASSERT_TRUE(eventually([&] { return agent.owns(agentName); }, 5s));
        Program program;
        ASSERT_TRUE(program.add({"wall time", {"wall time", "", "", true, ""}, trigger}));
        ASSERT_TRUE(program.add(inSeconds("sentinel", 1s)));
        ASSERT_TRUE(eventually([&] { return !daemon.notifyCalls().empty(); }, 4s));
        idle(1s);
        EXPECT_EQ(daemon.summaries(), std::vector<std::string>{"sentinel"})
            << "due only in a day in " << westZone;
    }

    // The computer moves to the other zone while the agent is not running: there the wall time
    // fell due a minute ago, so the agent delivers it when it next runs.
    AgentProcess agent(eastZone);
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
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const pid_t programPid = fork();
    ASSERT_GE(programPid, 0);
    if (programPid == 0) {
        close(go[1]);
        char start = 0;
        if (read(go[0], &start, 1) != 1)
            _exit(2);
        // The bus starts the agent from its activation file: the program starts nothing itself.
        Program program("");
        const bool added = program.add(
            inSeconds("reminder", 2s, {"Call Ada", "Acme Ltd", "In 15 minutes", true, "reminders"}));
        const bool agentRuns = eventually([] { return ownerPid(agentName).has_value(); }, 5s);
        _exit(added && agentRuns ? 0 : 1);
    }
    close(go[0]);

    installActivationFile();
    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());
    const auto started = Steady::now();
    ASSERT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
    int status = -1;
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
    kill(*agentPid, SIGTERM);
}

TEST_F(NotifierDelivery, WithoutAnActivationFileTheProgramStartsTheAgentItself) {
    ASSERT_FALSE(ownerPid(agentName));
    Program program(HALVIO_NOTIFIER_PATH);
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
    ASSERT_TRUE(second.exitsWithin(3s));
    EXPECT_EQ(second.exitStatus(), 0);
    EXPECT_TRUE(first.owns(agentName));
}

// Context switches of all the agent's threads: each wake-up is at least one.
long contextSwitches(pid_t pid) {
    long total = 0;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stol(line.substr(line.find(':') + 1));
    }
    return total;
}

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
    ASSERT_TRUE(program.add(inSeconds("warm-up", 0ms)));
    ASSERT_TRUE(program.add(inSeconds("tomorrow", 24h)));
    ASSERT_TRUE(eventually([&] { return !daemon.notifyCalls().empty(); }, 5s));
    idle(500ms);

    const long before = contextSwitches(agent.pid());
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
    ASSERT_TRUE(eventually([&] { return !agent.errors().empty(); }, 5s)) << "the failure is reported";
    idle(500ms);
    EXPECT_EQ(pendingInStore(), 1u) << "kept for the next try";
    EXPECT_EQ(agent.errors().find("Secret"), std::string::npos) << agent.errors();
}

TEST_F(NotifierDelivery, ClickOpensTheProgramThroughItsDesktopEntry) {
    const fs::path data = std::getenv("XDG_DATA_HOME");
    const fs::path opened = data / "opened";
    const fs::path script = data / "open-program.sh";
    std::ofstream(script) << "#!/bin/sh\necho \"opened $XDG_ACTIVATION_TOKEN\" >> '" << opened.string()
                          << "'\n";
    fs::permissions(script, fs::perms::owner_all);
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
    daemon.emit("ActivationToken", 1, "token-1");
    daemon.emit("ActionInvoked", 1, "default");
    ASSERT_TRUE(eventually([&] { return fs::exists(opened); }, 5s));
    idle(500ms);
    EXPECT_EQ(readFile(opened), "opened token-1\n");
}

TEST_F(NotifierDelivery, ClickActivatesTheRunningProgramWithoutADesktopEntry) {
    const std::string id(build::applicationId);
    GApplication* running = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    int activations = 0;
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
    daemon.emit("ActionInvoked", 1, "another-action");
    idle(500ms);
    EXPECT_EQ(activations, 1);
    g_object_unref(running);
}

} // namespace
} // namespace halvio::notifier
