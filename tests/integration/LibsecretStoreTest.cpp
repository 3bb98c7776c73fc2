// Each case runs in its own process on a private session bus (see tests/support), so a case can
// start a keyring daemon, replace the bus or remove it without affecting another.

#include "platform/linux/LibsecretStore.h"

#include "platform/BuildSettings.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <gio/gio.h>
#include <glib/gstdio.h>
#define GCR_API_SUBJECT_TO_CHANGE
#include <gcr/gcr-base.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace halvio {
namespace {

using namespace std::chrono_literals;
using std::chrono::milliseconds;
using std::chrono::steady_clock;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::Field;

constexpr std::string_view kLabel = "Halvio sign-in";
constexpr std::string_view kService = "com.halvio.Desktop";

// Messages GLib prints by default (message, warning, critical, error) anywhere in this process.
std::atomic<int> printedLogMessages{0};

// libsecret 0.20.5 returns a prompt's task a second time when the service answers a prompt the
// store already gave up on (its own race, not ours); every other message counts.
bool isLibsecretDoubleReturn(const GLogField* fields, gsize count) {
    for (gsize i = 0; i < count; ++i) {
        if (std::string_view{fields[i].key} == "MESSAGE" && fields[i].length < 0 &&
            std::string_view{static_cast<const char*>(fields[i].value)}.find("!task->ever_returned") !=
                std::string_view::npos)
            return true;
    }
    return false;
}

GLogWriterOutput countingWriter(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE)) !=
            0 &&
        !isLibsecretDoubleReturn(fields, count)) {
        ++printedLogMessages;
    }
    return g_log_writer_default(level, fields, count, nullptr);
}

void countLogMessages() {
    static std::once_flag installed;
    std::call_once(installed, [] { g_log_set_writer_func(&countingWriter, nullptr, nullptr); });
}

milliseconds timeOf(const std::function<void()>& operation) {
    const auto start = steady_clock::now();
    operation();
    return std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
}

GVariant* callBus(GDBusConnection* bus, const char* method, GVariant* parameters) {
    return g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", method, parameters, nullptr,
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr);
}

bool nameHasOwner(GDBusConnection* bus, const char* name) {
    GVariant* reply = callBus(bus, "NameHasOwner", g_variant_new("(s)", name));
    if (reply == nullptr) {
        return false;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

pid_t ownerPid(GDBusConnection* bus, const char* name) {
    GVariant* reply = callBus(bus, "GetConnectionUnixProcessID", g_variant_new("(s)", name));
    if (reply == nullptr) {
        return 0;
    }
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

// An item as another client of the keyring sees it.
struct StoredItem {
    std::string label;
    std::string schema;
    std::string secret;
};

std::vector<StoredItem> storedItems(const std::string& service, const std::string& account) {
    // Matches on the two attributes alone, to also find items stored under another schema name.
    static const SecretSchema anySchema = [] {
        SecretSchema s{};
        s.name = "any";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    GError* error = nullptr;
    GList* found = secret_password_search_sync(
        &anySchema,
        static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    EXPECT_EQ(error, nullptr) << error->message;
    g_clear_error(&error);
    std::vector<StoredItem> items;
    for (GList* node = found; node != nullptr; node = node->next) {
        auto* retrievable = static_cast<SecretRetrievable*>(node->data);
        StoredItem item;
        gchar* label = secret_retrievable_get_label(retrievable);
        item.label = label;
        g_free(label);
        GHashTable* attributes = secret_retrievable_get_attributes(retrievable);
        if (auto* schema = static_cast<const char*>(g_hash_table_lookup(attributes, "xdg:schema"))) {
            item.schema = schema;
        }
        g_hash_table_unref(attributes);
        if (SecretValue* value = secret_retrievable_retrieve_secret_sync(retrievable, nullptr, nullptr)) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value, &length);
            item.secret.assign(bytes, length);
            secret_value_unref(value);
        }
        items.push_back(item);
    }
    g_list_free_full(found, g_object_unref);
    return items;
}

class LibsecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        countLogMessages();
        messagesBefore_ = printedLogMessages.load();
    }
    void TearDown() override {
        EXPECT_EQ(printedLogMessages.load(), messagesBefore_) << "GLib printed a message";
    }

private:
    int messagesBefore_ = 0;
};

// A real GNOME Keyring on the private bus, with an unlocked login keyring as the default collection.
class LibsecretStoreWithKeyring : public LibsecretStoreTest {
protected:
    void SetUp() override {
        LibsecretStoreTest::SetUp();
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        ASSERT_NE(bus_, nullptr);
        restartDaemon();
    }

    // Starts the daemon with the login keyring unlocked (password "test"), made on first start.
    void restartDaemon() {
        FILE* daemon = popen("gnome-keyring-daemon --unlock --components=secrets", "w");
        ASSERT_NE(daemon, nullptr);
        std::fputs("test", daemon);
        // Returns once the daemon has forked into the background and is ready.
        ASSERT_EQ(pclose(daemon), 0);

        // Until the daemon owns the name, a client would make the bus start a second one.
        const auto deadline = steady_clock::now() + 10s;
        while (!nameHasOwner(bus_, "org.freedesktop.secrets") && steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        daemonPid_ = ownerPid(bus_, "org.freedesktop.secrets");
        ASSERT_GT(daemonPid_, 0) << "gnome-keyring-daemon did not come up";
    }

    void TearDown() override {
        // It also exits with the bus; stopping it here keeps a failed case from leaving it behind.
        if (daemonPid_ > 0) {
            kill(daemonPid_, SIGTERM);
        }
        g_clear_object(&bus_);
        LibsecretStoreTest::TearDown();
    }

    pid_t daemonPid() const { return daemonPid_; }
    GDBusConnection* bus() const { return bus_; }

private:
    GDBusConnection* bus_ = nullptr;
    pid_t daemonPid_ = 0;
};

TEST_F(LibsecretStoreWithKeyring, AddingAgainReplacesTheItemAndItsLabel) {
    LibsecretStore store;
    EXPECT_EQ(store.lookup(kService, "ada@example.com"), std::nullopt);

    ASSERT_TRUE(store.add(kService, "ada@example.com", "Older label", "first-token"));
    ASSERT_TRUE(store.add(kService, "ada@example.com", kLabel, "second-token"));

    EXPECT_EQ(store.lookup(kService, "ada@example.com"), "second-token");
    const std::string schemaName = std::string(build::applicationId) + ".SignIn";
    EXPECT_THAT(storedItems(std::string(kService), "ada@example.com"),
                ElementsAre(AllOf(Field(&StoredItem::label, std::string(kLabel)),
                                  Field(&StoredItem::schema, schemaName),
                                  Field(&StoredItem::secret, "second-token"))));
}

TEST_F(LibsecretStoreWithKeyring, RemoveDeletesOnlyTheItemOfThatServiceAndAccount) {
    LibsecretStore store;
    ASSERT_TRUE(store.add(kService, "ada@example.com", kLabel, "ada-token"));
    ASSERT_TRUE(store.add(kService, "bob@example.com", kLabel, "bob-token"));
    ASSERT_TRUE(store.add("org.example.Other", "ada@example.com", kLabel, "other-token"));

    EXPECT_FALSE(store.remove(kService, "nobody@example.com"));
    EXPECT_TRUE(store.remove(kService, "ada@example.com"));
    EXPECT_FALSE(store.remove(kService, "ada@example.com"));

    EXPECT_EQ(store.lookup(kService, "ada@example.com"), std::nullopt);
    EXPECT_EQ(store.lookup(kService, "bob@example.com"), "bob-token");
    EXPECT_EQ(store.lookup("org.example.Other", "ada@example.com"), "other-token");
}

TEST_F(LibsecretStoreWithKeyring, SecretsRoundTripByteForByte) {
    LibsecretStore store;
    const std::string text = "ключ-🔑-clé";
    constexpr char rawBytes[] = "\xff\x00\x01 not text";
    const std::string bytes{rawBytes, sizeof rawBytes - 1};
    ASSERT_TRUE(store.add(kService, "zoë@example.com", kLabel, text));
    ASSERT_TRUE(store.add(kService, "bytes@example.com", kLabel, bytes));
    ASSERT_TRUE(store.add(kService, "empty@example.com", kLabel, ""));

    EXPECT_EQ(store.lookup(kService, "zoë@example.com"), text);
    EXPECT_EQ(store.lookup(kService, "bytes@example.com"), bytes);
    EXPECT_EQ(store.lookup(kService, "empty@example.com"), "");
}

TEST_F(LibsecretStoreWithKeyring, NamesThatAreNotTextNeverReachTheKeyring) {
    LibsecretStore store;
    ASSERT_TRUE(store.add(kService, "ada", kLabel, "ada-token"));
    const std::string withNul{"ada\0evil", 8};
    const std::string notUtf8 = "ada\xff";

    // Cut at the NUL, the name would be "ada" and find, replace or delete Ada's item.
    EXPECT_EQ(store.lookup(kService, withNul), std::nullopt);
    EXPECT_FALSE(store.add(kService, withNul, kLabel, "evil-token"));
    EXPECT_FALSE(store.remove(kService, withNul));
    EXPECT_FALSE(store.add(kService, notUtf8, kLabel, "token"));
    EXPECT_FALSE(store.add(kService, "ada", "label \xff", "token"));
    EXPECT_EQ(store.lookup(notUtf8, "ada"), std::nullopt);

    EXPECT_EQ(store.lookup(kService, "ada"), "ada-token");
}

gboolean setFlag(gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
}

// Ada's sign-in in the login keyring, which is locked (password "test"). gcr's mock prompter stands
// in for the person at the keyring's unlock prompt and answers well after the store's time limit.
class LibsecretStoreWithLockedKeyring : public LibsecretStoreWithKeyring {
protected:
    static constexpr milliseconds limit{300};
    static constexpr milliseconds answerDelay{1500};

    void SetUp() override {
        // The keyring asks this prompter instead of the desktop's.
        g_setenv("GNOME_KEYRING_TEST_PROMPTER", gcr_mock_prompter_start(), TRUE);
        gcr_mock_prompter_set_delay_msec(static_cast<guint>(answerDelay.count()));
        LibsecretStoreWithKeyring::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(LibsecretStore{}.add(kService, "ada", kLabel, "ada-token"));
        lockKeyring();
    }

    void TearDown() override {
        LibsecretStoreWithKeyring::TearDown();
        gcr_mock_prompter_stop();
    }

    static void lockKeyring() {
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
        ASSERT_NE(service, nullptr) << error->message;
        SecretCollection* keyring = secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT,
                                                                     SECRET_COLLECTION_NONE, nullptr, &error);
        ASSERT_NE(keyring, nullptr) << error->message;
        GList* objects = g_list_append(nullptr, keyring);
        EXPECT_EQ(secret_service_lock_sync(service, objects, nullptr, nullptr, nullptr), 1);
        g_list_free(objects);
        g_object_unref(keyring);
        g_object_unref(service);
    }
};

TEST_F(LibsecretStoreWithLockedKeyring, WaitsForTheUnlockPromptOnlyWhenAsked) {
    LibsecretStore store{limit};
    gcr_mock_prompter_expect_password_ok("test", nullptr);
    store.waitForUnlockOnNextLookup();
    bool callerEventRan = false;
    const guint callerEvent = g_idle_add(&setFlag, &callerEventRan);

    std::optional<std::string> found;
    const milliseconds waitingTime = timeOf([&] { found = store.lookup(kService, "ada"); });
    EXPECT_EQ(found, "ada-token");
    EXPECT_GE(waitingTime, answerDelay);
    // The wait ran none of the program's own events.
    EXPECT_FALSE(callerEventRan);
    g_source_remove(callerEvent);

    // The next lookup is bounded again: it leaves the prompt unanswered at the limit.
    lockKeyring();
    gcr_mock_prompter_expect_password_ok("test", nullptr);
    found = "unset";
    const milliseconds laterTime = timeOf([&] { found = store.lookup(kService, "ada"); });
    EXPECT_EQ(found, std::nullopt);
    EXPECT_GE(laterTime, limit - 10ms);
    EXPECT_LT(laterTime, answerDelay);
}

TEST_F(LibsecretStoreWithLockedKeyring, DismissedUnlockPromptReadsAsNothing) {
    LibsecretStore store{limit};
    gcr_mock_prompter_expect_password_cancel();
    store.waitForUnlockOnNextLookup();

    std::optional<std::string> found{"unset"};
    const milliseconds time = timeOf([&] { found = store.lookup(kService, "ada"); });
    EXPECT_EQ(found, std::nullopt);
    // It waited for the answer rather than giving up at the limit.
    EXPECT_GE(time, answerDelay);
}

TEST_F(LibsecretStoreWithLockedKeyring, StopsWaitingWhenTheKeyringLeavesTheBus) {
    LibsecretStore store{limit};
    gcr_mock_prompter_set_delay_msec(60000);
    gcr_mock_prompter_expect_password_ok("test", nullptr);
    store.waitForUnlockOnNextLookup();
    std::thread quit{[pid = daemonPid()] {
        const auto deadline = steady_clock::now() + 10s;
        while (!gcr_mock_prompter_is_prompting() && steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        kill(pid, SIGTERM);
    }};

    std::optional<std::string> found{"unset"};
    const milliseconds time = timeOf([&] { found = store.lookup(kService, "ada"); });
    quit.join();
    EXPECT_EQ(found, std::nullopt);
    EXPECT_LT(time, 10s);
}

TEST_F(LibsecretStoreWithLockedKeyring, GivingUpOnAnUnansweredUnlockPromptLosesNothing) {
    LibsecretStore store{limit};
    const pid_t keyring = daemonPid();
    // Nobody answers while the calls wait; someone does after they have all given up.
    constexpr milliseconds answeredAfter{2000};
    gcr_mock_prompter_set_delay_msec(static_cast<guint>(answeredAfter.count()));
    gcr_mock_prompter_expect_password_ok("test", nullptr);

    std::optional<std::string> found{"unset"};
    const milliseconds lookupTime = timeOf([&] { found = store.lookup(kService, "ada"); });
    EXPECT_EQ(found, std::nullopt);
    EXPECT_GE(lookupTime, limit - 10ms) << "the lookup waited on the prompt";
    EXPECT_LT(lookupTime, limit + 200ms);

    // The prompt is still open: no call asks for a second one behind it.
    found = "unset";
    const milliseconds againTime = timeOf([&] { found = store.lookup(kService, "ada"); });
    bool added = true;
    const milliseconds addTime = timeOf([&] { added = store.add(kService, "ada", kLabel, "other-token"); });
    bool removed = true;
    const milliseconds removeTime = timeOf([&] { removed = store.remove(kService, "ada"); });
    EXPECT_EQ(found, std::nullopt);
    EXPECT_FALSE(added);
    EXPECT_FALSE(removed);
    for (const milliseconds time : {againTime, addTime}) {
        EXPECT_LT(time, limit / 2);
    }
    EXPECT_LT(removeTime, limit + 200ms);

    // Answered at last: the keyring, still the same daemon, opens with the sign-in as it was.
    store.waitForUnlockOnNextLookup();
    EXPECT_EQ(store.lookup(kService, "ada"), "ada-token");
    EXPECT_EQ(store.lookup(kService, "ada"), "ada-token");
    EXPECT_EQ(ownerPid(bus(), "org.freedesktop.secrets"), keyring) << "the keyring daemon survived";
}

// True once `pid` has exited (a zombie counts: it holds nothing any more).
bool gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    for (int i = 0; i < 3 && stat >> field; ++i) {
    }
    return !stat || field == "Z";
}

// Signed in, then the keyring daemon dies and comes back unlocked. Meanwhile the bus may start
// another in its place, whose login keyring is locked and whose prompt cannot be shown.
class LibsecretStoreAfterTheKeyringDied : public LibsecretStoreWithKeyring,
                                          public ::testing::WithParamInterface<bool> {
protected:
    static constexpr milliseconds limit{1000};
    static constexpr std::string_view link = "https://acme.halvio.localhost/?key=abcdefghijklmnop";

    // Kills whatever holds the service's name and waits until it is gone.
    void killKeyring(int signal) {
        const pid_t owner = ownerPid(bus(), "org.freedesktop.secrets");
        ASSERT_GT(owner, 0);
        ASSERT_EQ(kill(owner, signal), 0);
        const auto deadline = steady_clock::now() + 10s;
        while ((nameHasOwner(bus(), "org.freedesktop.secrets") || !gone(owner)) &&
               steady_clock::now() < deadline) {
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_FALSE(nameHasOwner(bus(), "org.freedesktop.secrets"));
    }
};

TEST_P(LibsecretStoreAfterTheKeyringDied, CallsFailPlainlyUntilItIsBackThenTheSignInReadsAgain) {
    const bool callsWhileGone = GetParam();
    LibsecretStore store{limit};
    ASSERT_TRUE(store.add(kService, "signin-link", kLabel, link));
    ASSERT_EQ(store.lookup(kService, "signin-link"), link);

    killKeyring(SIGKILL);
    if (callsWhileGone) {
        std::optional<std::string> found{"unset"};
        const milliseconds lookupTime = timeOf([&] { found = store.lookup(kService, "signin-link"); });
        bool added = true;
        const milliseconds addTime =
            timeOf([&] { added = store.add(kService, "signin-link", kLabel, "other"); });
        bool removed = true;
        const milliseconds removeTime = timeOf([&] { removed = store.remove(kService, "signin-link"); });
        EXPECT_EQ(found, std::nullopt);
        EXPECT_FALSE(added);
        EXPECT_FALSE(removed);
        for (const milliseconds time : {lookupTime, addTime, removeTime}) {
            EXPECT_LE(time, limit + 500ms);
        }
        // The one the bus started in its place.
        if (nameHasOwner(bus(), "org.freedesktop.secrets")) {
            killKeyring(SIGTERM);
        }
    }
    restartDaemon();

    // The keyring on disk was never touched: the same store reads the sign-in at the first try.
    EXPECT_EQ(store.lookup(kService, "signin-link"), link);
    EXPECT_TRUE(store.add(kService, "signin-link", kLabel, link));
}

INSTANTIATE_TEST_SUITE_P(LibsecretStore, LibsecretStoreAfterTheKeyringDied, ::testing::Bool(),
                         [](const auto& tested) {
                             return std::string(tested.param ? "CalledWhileGone" : "NotCalledWhileGone");
                         });

// Without a keyring every operation fails at once: the caller treats that as "not signed in".
class LibsecretStoreWithoutKeyring : public LibsecretStoreTest {
protected:
    void expectFastFailures() {
        LibsecretStore store;
        std::optional<std::string> found{"unset"};
        const milliseconds lookupTime = timeOf([&] { found = store.lookup(kService, "ada"); });
        bool added = true;
        const milliseconds addTime = timeOf([&] { added = store.add(kService, "ada", "l", "s"); });
        bool removed = true;
        const milliseconds removeTime = timeOf([&] { removed = store.remove(kService, "ada"); });

        EXPECT_EQ(found, std::nullopt);
        EXPECT_FALSE(added);
        EXPECT_FALSE(removed);
        EXPECT_LT(lookupTime, 1s);
        EXPECT_LT(addTime, 1s);
        EXPECT_LT(removeTime, 1s);
    }
};

TEST_F(LibsecretStoreWithoutKeyring, FailsFastWithoutASessionBus) {
    // Also hides a bus socket in the user's runtime folder, which GLib would try next.
    gchar* emptyRuntime = g_dir_make_tmp("halvio-runtime-XXXXXX", nullptr);
    ASSERT_NE(emptyRuntime, nullptr);
    g_setenv("XDG_RUNTIME_DIR", emptyRuntime, TRUE);
    g_unsetenv("DBUS_SESSION_BUS_ADDRESS");
    g_unsetenv("DISPLAY");

    expectFastFailures();

    g_rmdir(emptyRuntime);
    g_free(emptyRuntime);
}

TEST_F(LibsecretStoreWithoutKeyring, FailsFastOnABusThatCannotStartOne) {
    // A bus of our own without service files, so that nothing can be activated for the name.
    gchar* folder = g_dir_make_tmp("halvio-bus-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    const std::string config = std::string(folder) + "/bus.conf";
    std::ofstream(config)
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:tmpdir="
        << folder
        << "</listen><auth>EXTERNAL</auth>"
           "<policy context=\"default\"><allow send_destination=\"*\"/><allow eavesdrop=\"true\"/>"
           "<allow own=\"*\"/>"
           "</policy></busconfig>\n";
    const std::string configArgument = "--config-file=" + config;
    const char* argv[] = {"dbus-daemon", "--nofork", "--print-address=1", configArgument.c_str(), nullptr};
    GPid busPid = 0;
    gint addressFd = -1;
    ASSERT_TRUE(
        g_spawn_async_with_pipes(nullptr, const_cast<gchar**>(argv), nullptr,
                                 static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                                 nullptr, nullptr, &busPid, nullptr, &addressFd, nullptr, nullptr));
    FILE* addressOutput = fdopen(addressFd, "r");
    char address[512] = {};
    const bool gotAddress = std::fgets(address, sizeof address, addressOutput) != nullptr;
    std::fclose(addressOutput);
    if (gotAddress) {
        g_strchomp(address);
        g_setenv("DBUS_SESSION_BUS_ADDRESS", address, TRUE);
        expectFastFailures();
    }
    kill(busPid, SIGTERM);
    waitpid(busPid, nullptr, 0);
    g_spawn_close_pid(busPid);
    g_remove(config.c_str());
    g_rmdir(folder);
    g_free(folder);
    EXPECT_TRUE(gotAddress) << "dbus-daemon did not start";
}

TEST_F(LibsecretStoreWithoutKeyring, FailsFastWhenTheStartedKeyringWouldHaveToPrompt) {
    // The session bus starts gnome-keyring-daemon on demand; with no login keyring it asks to
    // create one, and with no display the prompt fails.
    LibsecretStore store;
    EXPECT_EQ(store.lookup(kService, "ada"), std::nullopt);
    bool added = true;
    const milliseconds addTime = timeOf([&] { added = store.add(kService, "ada", "l", "s"); });
    EXPECT_FALSE(added);
    EXPECT_LT(addTime, 1s);
}

// Owns a name on the session bus and never answers a call made to it.
class SilentService {
public:
    explicit SilentService(const char* name) {
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        connection_ = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        if (connection_ == nullptr) {
            return;
        }
        // Runs on GDBus's own thread, so the calls are swallowed whatever the test thread does.
        g_dbus_connection_add_filter(connection_, &swallowCalls, &calls_, nullptr);
        constexpr guint32 doNotQueue = 4;
        GVariant* reply = callBus(connection_, "RequestName", g_variant_new("(su)", name, doNotQueue));
        if (reply != nullptr) {
            guint32 result = 0;
            g_variant_get(reply, "(u)", &result);
            owned_ = result == 1;
            g_variant_unref(reply);
        }
    }
    ~SilentService() {
        if (connection_ != nullptr) {
            g_dbus_connection_close_sync(connection_, nullptr, nullptr);
            g_object_unref(connection_);
        }
    }
    SilentService(const SilentService&) = delete;
    SilentService& operator=(const SilentService&) = delete;

    bool owned() const { return owned_; }
    int calls() const { return calls_.load(); }

private:
    static GDBusMessage* swallowCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming,
                                      gpointer calls) {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
            ++*static_cast<std::atomic<int>*>(calls);
            g_object_unref(message);
            return nullptr;
        }
        return message;
    }

    GDBusConnection* connection_ = nullptr;
    std::atomic<int> calls_{0};
    bool owned_ = false;
};

// A peer on the bus takes the calls and never answers: the store must give up at its time limit.
class LibsecretStoreStalled : public LibsecretStoreTest {};

TEST_F(LibsecretStoreStalled, GivesUpOnAKeyringPromptNobodyAnswers) {
    // The keyring the bus starts has no login keyring, so storing asks the prompter to create one.
    SilentService prompter{"org.gnome.keyring.SystemPrompter"};
    ASSERT_TRUE(prompter.owned());
    const milliseconds limit = 500ms;
    LibsecretStore store{limit};

    bool added = true;
    const milliseconds addTime = timeOf([&] { added = store.add(kService, "ada", kLabel, "token"); });
    EXPECT_FALSE(added);
    EXPECT_GT(prompter.calls(), 0);
    EXPECT_GE(addTime, limit - 10ms);
    EXPECT_LT(addTime, 3s);

    // The prompt the store gave up on may still end later; the store must take that in its stride.
    std::this_thread::sleep_for(200ms);
    std::optional<std::string> found{"unset"};
    const milliseconds lookupTime = timeOf([&] { found = store.lookup(kService, "ada"); });
    EXPECT_EQ(found, std::nullopt);
    EXPECT_LT(lookupTime, limit);
    added = true;
    const milliseconds againTime = timeOf([&] { added = store.add(kService, "ada", kLabel, "token"); });
    EXPECT_FALSE(added);
    EXPECT_LT(againTime, 3s);
}

TEST_F(LibsecretStoreStalled, GivesUpOnASilentServiceAtTheTimeLimit) {
    SilentService silent{"org.freedesktop.secrets"};
    ASSERT_TRUE(silent.owned());
    const milliseconds limit = 300ms;
    LibsecretStore store{limit};

    bool added = true;
    const milliseconds addTime = timeOf([&] { added = store.add(kService, "ada", kLabel, "token"); });
    std::optional<std::string> found{"unset"};
    const milliseconds lookupTime = timeOf([&] { found = store.lookup(kService, "ada"); });
    bool removed = true;
    const milliseconds removeTime = timeOf([&] { removed = store.remove(kService, "ada"); });

    EXPECT_FALSE(added);
    EXPECT_EQ(found, std::nullopt);
    EXPECT_FALSE(removed);
    // Each call really waited on the service, then stopped at the limit.
    EXPECT_GT(silent.calls(), 0);
    for (const milliseconds time : {addTime, lookupTime, removeTime}) {
        EXPECT_GE(time, limit - 10ms);
        EXPECT_LT(time, 3s);
    }
}

TEST_F(LibsecretStoreStalled, WaitingForAnUnlockStillGivesUpOnASilentService) {
    SilentService silent{"org.freedesktop.secrets"};
    ASSERT_TRUE(silent.owned());
    const milliseconds limit = 300ms;
    LibsecretStore store{limit};
    store.waitForUnlockOnNextLookup();

    std::optional<std::string> found{"unset"};
    const milliseconds time = timeOf([&] { found = store.lookup(kService, "ada"); });
    EXPECT_EQ(found, std::nullopt);
    EXPECT_GT(silent.calls(), 0);
    EXPECT_GE(time, limit - 10ms);
    EXPECT_LT(time, 3s);
}

} // namespace
} // namespace halvio
