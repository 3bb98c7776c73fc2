// The agent's per-user autostart entry: its text as the desktop's own tools read it, written and
// removed on disk, and kept in step with the session's sign-in and sign-out.

#include "notifier/AgentAutostart.h"

#include "notifier/NotifierBuildSettings.h"
#include "notifier/SignedInAutostart.h"
#include "session/Session.h"
#include "support/FakePlatform.h"
#include "support/Files.h"
#include "support/StderrCapture.h"

#include <cstdlib>
#include <filesystem>
#include <gio/gdesktopappinfo.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace halvio::notifier {
namespace {

namespace fs = std::filesystem;
using halvio::testing::readFile;
using halvio::testing::writeFile;

const std::string installedAgent = "/usr/libexec/halvio-notifier";
// The expected file name is built from the bus name in the build settings, so both fixtures look
// for the entry where that name puts it.
const std::string entryName = std::string(build::notifier::busName) + ".desktop";

// A fresh folder under the session's throw-away XDG_CONFIG_HOME, standing for the user's.
fs::path scratchFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An unset or empty variable gives an empty path, which each SetUp turns into a failure naming
    // the script to run through. Without this check the folder would be made under "/".
    if (config == nullptr || *config == '\0')
        return {};
    // g_mkdtemp writes the chosen name over the X's in place, so it needs this string's own
    // buffer; afterwards `folder` holds the real path.
    std::string folder = std::string(config) + "/autostart-test-XXXXXX";
    return g_mkdtemp(folder.data()) != nullptr ? fs::path(folder) : fs::path();
}

// Callers pass a path whose folders do not exist yet and count on writeFile to make them.
void makeExecutable(const fs::path& path) {
    writeFile(path, "#!/bin/sh\n");
    // GLib drops an entry whose TryExec names a file that cannot be executed, so without the
    // execute bit launchOf would find nothing.
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// What desktop-file-validate said about `path` (nothing when it passes), or why it failed.
std::string validatorComplaints(const fs::path& path) {
    // Named so that the characters argv points to live until the validator has run.
    const std::string file = path.string();
    const char* argv[] = {"desktop-file-validate", file.c_str(), nullptr};
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    GError* error = nullptr;
    // False means the validator could not be started, for example because it is not installed. The
    // reason is returned as a complaint, so the test fails instead of passing unchecked.
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                      &out, &err, &status, &error)) {
        std::string failure = error->message;
        g_error_free(error);
        return failure;
    }
    std::string said = std::string(out) + err;
    g_free(out);
    g_free(err);
    // An empty result means "valid" to the caller, so a failing exit status without any output has
    // to be given words here.
    if (!g_spawn_check_wait_status(status, nullptr) && said.empty())
        said = "failed without a word";
    return said;
}

// What a desktop session reads from the entry, through GLib's own desktop-entry reader (which
// drops an entry whose program is missing): the command, split as GLib splits it, and the file
// the entry needs to start anything.
struct Launch {
    std::vector<std::string> command;
    std::string tryExec;
    // Lets EXPECT_EQ compare command and TryExec together; the operator below prints both when
    // they differ.
    bool operator==(const Launch&) const = default;
};
// The brackets show where the command was split: one argument with a space prints as [/a b/agent],
// a wrongly split one as [/a] [b/agent].
std::ostream& operator<<(std::ostream& out, const Launch& launch) {
    for (const auto& argument : launch.command)
        out << '[' << argument << "] ";
    return out << "TryExec " << launch.tryExec;
}

// Gives nothing when GLib rejects the entry, when its command cannot be split, or when the entry
// would be shown in menus. A test that gets a Launch has therefore also checked that the entry
// stays hidden.
std::optional<Launch> launchOf(const fs::path& path) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
    if (info == nullptr)
        return std::nullopt;
    const bool shown = g_app_info_should_show(G_APP_INFO(info));
    gchar** argv = nullptr;
    const bool parsed =
        g_shell_parse_argv(g_app_info_get_commandline(G_APP_INFO(info)), nullptr, &argv, nullptr);
    gchar* tryExec = g_desktop_app_info_get_string(info, "TryExec");
    std::optional<Launch> launch;
    // argv is set only when parsing succeeded, so `parsed` must be tested first. The strings are
    // copied here because the originals are freed just below; a missing TryExec becomes an empty
    // string.
    if (parsed && !shown)
        launch = Launch{{argv, argv + g_strv_length(argv)}, tryExec ? tryExec : ""};
    g_free(tryExec);
    g_strfreev(argv);
    g_object_unref(info);
    return launch;
}

// Looks at the path itself and not at a link's target. An absent path is no link either, and the
// error code keeps a failed look-up from throwing.
bool isLink(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

// The mask drops the file type from the mode, so a regular file's 0100644 reads as 0644. A path
// that cannot be examined reads as 0.
unsigned permissions(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class AgentAutostartTest : public ::testing::Test {
protected:
    void SetUp() override {
        config_ = scratchFolder();
        ASSERT_FALSE(config_.empty()) << "run through tests/support/with-private-session.sh";
        entry_ = config_ / "autostart" / entryName;
        // Fixed so that the file mode a test expects does not depend on who runs it. The mask
        // belongs to the whole process, hence the restoring in TearDown.
        savedMask_ = ::umask(022);
    }
    void TearDown() override { ::umask(savedMask_); }

    fs::path config_;
    fs::path entry_;
    mode_t savedMask_ = 0;
};

TEST_F(AgentAutostartTest, TheEntryStartsTheInstalledAgentAtLoginOutOfSight) {
    // Compares the whole text, so an added, missing or reordered line fails. Nothing has to exist
    // at the agent's path for this.
    EXPECT_EQ(AgentAutostart::entryText(installedAgent),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Halvio Notifications\n"
              "Comment=Delivers scheduled Halvio notifications while Halvio is closed\n"
              "TryExec=/usr/libexec/halvio-notifier\n"
              "Exec=/usr/libexec/halvio-notifier\n"
              "NoDisplay=true\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");
    const AgentAutostart autostart(config_.string(), installedAgent);
    EXPECT_EQ(autostart.path(), entry_.string());
}

// A build tree may sit in any folder: whatever its name, the entry is valid and starts exactly
// that agent, and only while it is there (so an entry left after the program is removed starts
// nothing).
TEST_F(AgentAutostartTest, AnyAgentFolderIsNamedSoTheDesktopStartsThatAgent) {
    // These names hold characters with a meaning in desktop-entry strings or in shell quoting, two
    // layers the Exec line passes through. Each round writes over the entry of the round before.
    for (const std::string folder : {"plain", "with space", "quote\"dollar$tick`", "back\\slash", "it's",
                                     "café", "semi;amp&(paren)#hash~<angle>|pipe*star?"}) {
        SCOPED_TRACE(folder);
        const fs::path agent = config_ / "agents" / folder / "halvio-notifier";
        // The agent has to exist before launchOf runs, since GLib's reader drops an entry whose
        // program is missing.
        makeExecutable(agent);
        const AgentAutostart autostart(config_.string(), agent.string());
        ASSERT_TRUE(autostart.write());
        EXPECT_EQ(validatorComplaints(entry_), "");
        // The path must come back as a single argument and also unchanged from TryExec, which is
        // not shell-quoted. The outer parentheses keep the macro from splitting at the commas
        // inside the braces.
        EXPECT_EQ(launchOf(entry_), (Launch{{agent.string()}, agent.string()}));
    }
}

TEST_F(AgentAutostartTest, APathNoEntryCanNameIsRefusedAndNothingWritten) {
    // In turn: an empty path, two that are not absolute, three with control characters, one with
    // the percent sign that starts field codes in Exec, and one that is not UTF-8.
    for (const std::string path :
         {"", "halvio-notifier", "relative/halvio-notifier", "/new\nline/agent", "/tab\tbed/agent",
          "/bell\a/agent", "/100%/agent", "/not-utf8-\xff/agent"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(AgentAutostart::entryText(path), std::nullopt);
        // A new capture for each path, so a warning about an earlier one cannot satisfy the check.
        testing::StderrCapture warnings;
        EXPECT_FALSE(AgentAutostart(config_.string(), path).write());
        EXPECT_NE(warnings.release(), "");
        EXPECT_FALSE(fs::exists(entry_));
    }
}

TEST_F(AgentAutostartTest, WritingMakesTheFolderAndLeavesAnEntryAnyoneMayRead) {
    ASSERT_FALSE(fs::exists(config_ / "autostart"));
    ASSERT_TRUE(AgentAutostart(config_.string(), installedAgent).write());
    EXPECT_EQ(readFile(entry_), *AgentAutostart::entryText(installedAgent));
    EXPECT_EQ(permissions(entry_), 0644u);
    // Only the entry: no temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(config_ / "autostart"), fs::directory_iterator()), 1);
}

TEST_F(AgentAutostartTest, ALinkPlantedAtTheEntryIsReplacedAndRemovedNeverFollowed) {
    const fs::path elsewhere = config_ / "elsewhere.txt";
    writeFile(elsewhere, "someone else's file");
    fs::create_directories(entry_.parent_path());
    fs::create_symlink(elsewhere, entry_);
    const AgentAutostart autostart(config_.string(), installedAgent);

    // Opening the entry and writing through the link would change the other file; the checks below
    // tell the two outcomes apart.
    ASSERT_TRUE(autostart.write());
    EXPECT_FALSE(isLink(entry_));
    EXPECT_EQ(readFile(entry_), *AgentAutostart::entryText(installedAgent));
    EXPECT_EQ(readFile(elsewhere), "someone else's file");

    // The write left a regular file here, and create_symlink fails on a name already taken.
    fs::remove(entry_);
    fs::create_symlink(elsewhere, entry_);
    ASSERT_TRUE(autostart.remove());
    EXPECT_FALSE(isLink(entry_));
    EXPECT_EQ(readFile(elsewhere), "someone else's file");
}

// Covers removal before even the autostart folder exists, and a second removal after a real one.
TEST_F(AgentAutostartTest, RemovingAnAbsentEntryIsNoFailure) {
    const AgentAutostart autostart(config_.string(), installedAgent);
    EXPECT_TRUE(autostart.remove());
    ASSERT_TRUE(autostart.write());
    EXPECT_TRUE(autostart.remove());
    EXPECT_FALSE(fs::exists(entry_));
    EXPECT_TRUE(autostart.remove());
}

// The session on fakes and virtual time; the entry on disk in the scratch folder.
class SignedInAutostartTest : public halvio::testing::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        config_ = scratchFolder();
        ASSERT_FALSE(config_.empty()) << "run through tests/support/with-private-session.sh";
        entry_ = config_ / "autostart" / entryName;
    }
    AgentAutostart autostart() const { return AgentAutostart(config_.string(), installedAgent); }
    static std::string linkFor(const std::string& business) {
        return "https://" + business + "." + std::string(build::serviceDomain) + "/?key=abcdefghijklmnop";
    }
    static Url handOff(const std::string& link) {
        gchar* escaped = g_uri_escape_string(link.c_str(), nullptr, FALSE);
        auto url = Url::parse(std::string("halvio://signin?link=") + escaped);
        g_free(escaped);
        return *url;
    }
    bool entryWritten() const { return fs::exists(entry_); }

    fs::path config_;
    fs::path entry_;
};

TEST_F(SignedInAutostartTest, AStoredSignInWritesTheEntryAtStartUpOverAnOutdatedOne) {
    storeLink(linkFor("acme"));
    writeFile(entry_, "[Desktop Entry]\nType=Application\nName=Old\nExec=/opt/old/halvio-notifier\n");
    // Nothing happens to the session between this line and the check, so the entry must be written
    // while the follower is being made.
    const SignedInAutostart follower(Session::shared(), autostart());
    EXPECT_EQ(readFile(entry_), *AgentAutostart::entryText(installedAgent));
}

TEST_F(SignedInAutostartTest, StartingSignedOutWritesNothingAndLeavesAnEntryInPlace) {
    {
        const SignedInAutostart follower(Session::shared(), autostart());
        EXPECT_FALSE(entryWritten());
    }
    // An unreadable keyring also starts signed out; the agent still has notifications to deliver.
    writeFile(entry_, "kept");
    // "kept" is no valid entry, so either a rewrite or a removal would show.
    const SignedInAutostart follower(Session::shared(), autostart());
    EXPECT_EQ(readFile(entry_), "kept");
}

TEST_F(SignedInAutostartTest, SignInWritesTheEntryAndSignOutRemovesIt) {
    auto& session = Session::shared();
    const SignedInAutostart follower(session, autostart());
    ASSERT_FALSE(session.signIn("https://not-a-business.example/"));
    EXPECT_FALSE(entryWritten());

    ASSERT_TRUE(session.signIn(linkFor("acme")));
    EXPECT_EQ(readFile(entry_), *AgentAutostart::entryText(installedAgent));
    // The entry must be gone as soon as signOut returns, before the website data is reported
    // cleared. The later check catches anything that writes it again once that work completes.
    session.signOut();
    EXPECT_FALSE(entryWritten());
    fakes.websiteData->completeNext();
    fakes.loop->runUntilIdle();
    EXPECT_FALSE(entryWritten());
}

TEST_F(SignedInAutostartTest, SwitchingBusinessEndsWithTheEntryWritten) {
    auto& session = Session::shared();
    const SignedInAutostart follower(session, autostart());
    ASSERT_TRUE(session.signIn(linkFor("acme")));
    session.handle(handOff(linkFor("globex")));
    ASSERT_TRUE(session.pendingSwitch().has_value());
    // Only the end state is checked, since a switch may remove the entry on its way. The
    // website-data step has to be completed by hand before the new link is in place.
    session.confirmSwitch();
    fakes.websiteData->completeNext();
    fakes.loop->runUntilIdle();
    ASSERT_EQ(session.appURL()->text(), linkFor("globex"));
    EXPECT_TRUE(entryWritten());
}

} // namespace
} // namespace halvio::notifier
