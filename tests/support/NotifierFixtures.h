/*
 * Starts the agent and mock D-Bus services as child processes and lets a test drive and observe
 * them. Everything on the bus goes through one shared session connection: the mocks are asked for
 * the calls they recorded, or told to emit signals, by synchronous calls. Process exits and the
 * program's coroutines instead complete on the main context, so waiting for them has to go through
 * eventually(), which runs it. A mock counts as usable once its bus name has an owner, so tests
 * should check ready() before they rely on it.
 */
#pragma once

// The agent (halvio-notifier) as a real process on the test's private session bus, python3-dbusmock's
// services beside it, and the program's side of the store. For the integration tests only: it
// needs the paths that tests/integration/notifications.cmake defines.

#include "async/Spawn.h"
#include "notifier/DesktopNotificationCenter.h"
#include "notifier/NotifierBuildSettings.h"
#include "platform/linux/GlibMainQueue.h"
#include "platform/linux/SystemClock.h"
#include "support/Files.h"
#include "support/RealLoop.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gio/gio.h>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvio::notifier::fixtures {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using halvio::testing::readFile;

// Also the stem of the activation file's name, in installActivationFile().
inline const std::string agentName(build::notifier::busName);

// Variables added to a child process's environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Connects on the first call and keeps that connection for the whole test process, so the private
// bus's address must be in the environment before then. Null if connecting failed.
inline GDBusConnection* bus() {
    static GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    return connection;
}

// Runs the main context until `condition` holds or `limit` passes; whether it held.
template <typename Condition> inline bool eventually(Condition condition, std::chrono::milliseconds limit) {
    return halvio::testing::iterateUntil(nullptr, condition, limit);
}

// Lets the full span pass while callbacks are still delivered, which a plain sleep would hold
// back. Useful for showing that something does not happen.
inline void idle(std::chrono::milliseconds span) {
    eventually([] { return false; }, span);
}

// Asks the bus itself which process holds the name. Gives nothing if the name has no owner or the
// call fails or takes over 2 s.
inline std::optional<pid_t> ownerPid(const std::string& name) {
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

// One recorded Notify call, with its arguments in the order of the D-Bus method. Hints have mixed
// types, so they are kept as printed text: a byte 1 reads "0x01", and a string keeps its quotes.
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

// A python3-dbusmock service on the private bus, started from one of its templates.
class DbusMockProcess {
public:
    // `environment`: extra variables, such as the address of the bus a system service uses.
    DbusMockProcess(std::vector<const char*> arguments, const std::string& busName,
                    const Environment& environment = {}) {
        std::vector<const char*> argv = {HALVIO_SYSTEM_PYTHON, "-m", "dbusmock"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        // The spawn call takes no count and reads the list up to this null.
        argv.push_back(nullptr);
        GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_SILENCE);
        for (const auto& [name, value] : environment)
            g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
        process_ = g_subprocess_launcher_spawnv(launcher, argv.data(), nullptr);
        g_object_unref(launcher);
        // A successful spawn says only that Python has started. The service can be called once it
        // owns its name, so that is awaited for up to 10 s; a mock that dies early leaves `ready_`
        // false.
        ready_ = process_ != nullptr && eventually([&] { return ownerPid(busName).has_value(); }, 10s);
    }
    ~DbusMockProcess() {
        if (process_ != nullptr) {
            // Asks the mock to end and waits for it, so that it doesn't outlive this object.
            g_subprocess_send_signal(process_, SIGTERM);
            g_subprocess_wait(process_, nullptr, nullptr);
            g_object_unref(process_);
        }
    }
    DbusMockProcess(const DbusMockProcess&) = delete;
    DbusMockProcess& operator=(const DbusMockProcess&) = delete;

    bool ready() const { return ready_; }

private:
    GSubprocess* process_ = nullptr;
    bool ready_ = false;
};

// python3-dbusmock's notification daemon; it records every call.
class MockNotificationDaemon {
public:
    MockNotificationDaemon()
        : process_({"--session", "-t", "notification_daemon"}, "org.freedesktop.Notifications") {}

    bool ready() const { return process_.ready(); }

    std::vector<NotifyCall> notifyCalls() const {
        std::vector<NotifyCall> calls;
        // The reply is a list of pairs, each a timestamp and that call's arguments, every argument
        // boxed in a variant. A failed call gives an empty list, the same as no notifications.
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
            // Unpacks one argument from its box. The caller owns the returned value and must unref
            // it.
            auto arg = [&](gsize index) {
                GVariant* boxed = g_variant_get_child_value(args, index);
                GVariant* value = g_variant_get_variant(boxed);
                g_variant_unref(boxed);
                return value;
            };
            auto text = [&](gsize index) {
                GVariant* value = arg(index);
                // Copied into a std::string before the unref, since the characters belong to the
                // variant.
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
            // With "{&sv}" the key is borrowed from `hints` and must not be freed, while each
            // value is a new reference that the loop has to drop. `hints` must therefore live
            // until the loop ends.
            while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
                // FALSE leaves out type prefixes, so an unsigned 5 prints as "5" and not as
                // "uint32 5".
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
        // The signature "us" passed below must match these two values in number, order and type:
        // an unsigned id, then a string.
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
        g_variant_builder_add(&args, "v", g_variant_new_uint32(id));
        g_variant_builder_add(&args, "v", g_variant_new_string(text));
        // Waits for the mock's reply, for at most 2 s. Receivers in this process still need the
        // main context to run before they see the signal.
        GVariant* reply = g_dbus_connection_call_sync(
            bus(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.DBus.Mock", "EmitSignal",
            g_variant_new("(sssav)", "org.freedesktop.Notifications", signal, "us", &args), nullptr,
            G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        if (reply != nullptr)
            g_variant_unref(reply);
    }

private:
    DbusMockProcess process_;
};

// One halvio-notifier process; its standard error goes to a file for inspection.
class AgentProcess {
public:
    // `environment`: extra variables, such as TZ.
    explicit AgentProcess(const Environment& environment = {}) {
        const char* data = std::getenv("XDG_DATA_HOME");
        // The counter gives each agent its own file, "agent-stderr-1", then "agent-stderr-2", so a
        // restarted agent doesn't overwrite the output of the one before.
        errors_ = fs::path(data ? data : "/tmp") / ("agent-stderr-" + std::to_string(++started_));
        GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE);
        for (const auto& [name, value] : environment)
            g_subprocess_launcher_setenv(launcher, name.c_str(), value.c_str(), TRUE);
        g_subprocess_launcher_set_stderr_file_path(launcher, errors_.c_str());
        const char* argv[] = {HALVIO_NOTIFIER_PATH, nullptr};
        process_ = g_subprocess_launcher_spawnv(launcher, argv, nullptr);
        g_object_unref(launcher);
        if (process_ != nullptr)
            g_subprocess_wait_async(process_, nullptr, &AgentProcess::onExit, &exited_);
    }
    ~AgentProcess() {
        // Comes before the release of the process, and gives the exit callback time to run while
        // `exited_` still exists.
        stop();
        g_clear_object(&process_);
    }
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;

    pid_t pid() const {
        return process_ ? static_cast<pid_t>(std::stoi(g_subprocess_get_identifier(process_))) : -1;
    }
    // A name without an owner gives an empty optional, which equals no pid, so the result is then
    // false.
    bool owns(const std::string& name) const { return ownerPid(name) == pid(); }
    // Has to run the main context, because onExit() is what sets the flag. Returns at once if the
    // exit was already seen.
    bool exitsWithin(std::chrono::milliseconds limit) const {
        return eventually([this] { return exited_; }, limit);
    }
    // Meaningful only after the agent has ended by itself, so call exitsWithin() first. An agent
    // killed by a signal has no exit status.
    int exitStatus() const { return g_subprocess_get_exit_status(process_); }
    std::string errors() const { return readFile(errors_); }

    void stop() {
        // Makes repeated calls harmless, such as an explicit stop() followed by the destructor's.
        if (process_ == nullptr || exited_)
            return;
        g_subprocess_send_signal(process_, SIGTERM);
        // The agent gets 5 s to shut down in order after SIGTERM, then it is killed. The wait
        // after that lets the exit callback arrive.
        if (!exitsWithin(5s))
            g_subprocess_force_exit(process_);
        eventually([this] { return exited_; }, 2s);
    }
    // SIGKILL: no clean-up of any kind; whether it has exited.
    bool kill() {
        // An agent that never started gives false, one that has already exited gives true.
        if (process_ == nullptr || exited_)
            return exited_;
        g_subprocess_force_exit(process_);
        return exitsWithin(5s);
    }

private:
    static void onExit(GObject*, GAsyncResult*, gpointer exited) { *static_cast<bool*>(exited) = true; }

    // Shared by all agents of the test process, and raised before use, so numbering begins at 1.
    static inline int started_ = 0;
    GSubprocess* process_ = nullptr;
    fs::path errors_;
    bool exited_ = false;
};

// The program's side: the desktop centre on the real main loop.
class Program {
public:
    // Uses the default store path, the same one that pendingInStore() reads. An `agentPath` left
    // out is passed on as an empty string.
    explicit Program(std::string agentPath = "")
        : center_(queue_, clock_, NotificationStore::defaultPath(), std::move(agentPath)) {}

    // Blocks the test until the centre has answered. No answer within 5 s counts as false, the
    // same as a refusal.
    bool add(NotificationRequest request) { return run(center_.add(std::move(request))); }
    void remove(std::vector<std::string> identifiers) {
        // Empty means not finished yet. removePending() yields no value, so removeThen() supplies
        // one to wait for.
        std::optional<bool> done;
        async::spawn(queue_, removeThen(center_.removePending(std::move(identifiers)), &done));
        eventually([&] { return done.has_value(); }, 5s);
    }

private:
    // Turns a task with a result into one without, which can be spawned on its own, and leaves the
    // result where run() polls for it. The task is taken by value so that it lives in the
    // coroutine's frame and not in the caller's.
    static async::Task<void> into(async::Task<bool> task, std::optional<bool>* result) {
        *result = co_await std::move(task);
    }
    static async::Task<void> removeThen(async::Task<void> task, std::optional<bool>* done) {
        co_await std::move(task);
        *done = true;
    }
    bool run(async::Task<bool> task) {
        // The optional keeps "not finished" apart from a finished false, which a plain bool could
        // not.
        std::optional<bool> result;
        async::spawn(queue_, into(std::move(task), &result));
        eventually([&] { return result.has_value(); }, 5s);
        return result.value_or(false);
    }

    // Declared before the centre, as is the clock, because the centre is constructed with both; in
    // reverse order they are also destroyed after it.
    GlibMainQueue queue_;
    SystemClock clock_;
    DesktopNotificationCenter center_;
};

// The interval is in milliseconds despite the name: inSeconds("a", 500ms) is due after half a
// second.
inline NotificationRequest inSeconds(std::string identifier, std::chrono::milliseconds interval,
                                     NotificationContent content = {}) {
    // The identifier stands in for a missing title, so notifications can be told apart. It has to
    // be copied before the return statement moves it away.
    if (content.title.empty())
        content.title = identifier;
    return {std::move(identifier), std::move(content), TimeIntervalTrigger{interval}};
}

// Opens a store of its own on each call, so the count doesn't depend on any Program object.
inline std::size_t pendingInStore() {
    return NotificationStore(NotificationStore::defaultPath()).pending().size();
}

inline void installActivationFile() {
    // The session bus looks for service files in this directory under XDG_DATA_HOME, which must be
    // set. With the file there, the bus can start the agent itself when a message is sent to its
    // name.
    const fs::path services = fs::path(std::getenv("XDG_DATA_HOME")) / "dbus-1" / "services";
    fs::create_directories(services);
    fs::copy_file(HALVIO_NOTIFIER_SERVICE_FILE, services / (agentName + ".service"),
                  fs::copy_options::overwrite_existing);
}

// logind's mock (python3-dbusmock's template) on the bus that the agent takes for the system bus.
class MockLogind {
public:
    // No bus option is given, so `environment` decides which bus the mock joins. It must be the
    // one that bus() is connected to, because the readiness check and the signal below both go
    // there.
    explicit MockLogind(const Environment& environment)
        : process_({"-t", "logind"}, "org.freedesktop.login1", environment) {}

    bool ready() const { return process_.ready(); }

    // What logind says before the computer goes to sleep (true) and after it woke (false).
    bool emitPrepareForSleep(bool going) const {
        // The one value sent, matching the signature "b".
        GVariantBuilder args;
        g_variant_builder_init(&args, G_VARIANT_TYPE("av"));
        g_variant_builder_add(&args, "v", g_variant_new_boolean(going));
        GVariant* reply = g_dbus_connection_call_sync(
            bus(), "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.DBus.Mock",
            "EmitSignal",
            g_variant_new("(sssav)", "org.freedesktop.login1.Manager", "PrepareForSleep", "b", &args),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
        // False if the mock refused the call or didn't reply within 2 s. True means that the mock
        // accepted the request, not that the agent has already handled the signal.
        if (reply == nullptr)
            return false;
        g_variant_unref(reply);
        return true;
    }

private:
    DbusMockProcess process_;
};

} // namespace halvio::notifier::fixtures
