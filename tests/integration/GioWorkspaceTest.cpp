/*
 * Opens addresses through GioWorkspace while small shell scripts are registered as the default
 * applications, then reads the scripts' logs to see what each was handed. SetUp() writes the
 * scripts, their desktop entries and mimeapps.list before a test body opens anything. From there
 * an address goes through GIO to a script, which appends it to its log, and received() polls that
 * log. The tests share one folder and one process environment, so SetUp() clears the logs each
 * time.
 */
#include "platform/linux/GioWorkspace.h"

#include "support/Files.h"
#include "support/RealLoop.h"
#include "support/StderrCapture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace halvio {
namespace {

using halvio::testing::iterateUntil;
using halvio::testing::readFile;
using halvio::testing::writeFile;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

// `name` builds the script, log and desktop file names; `mimeType` is the key GIO looks the
// application up by. For an address that is x-scheme-handler/ plus its scheme, for a local file
// the type of its content.
struct Handler {
    const char* name;
    const char* mimeType;
};

// Stand-ins for the mail program, the browser and the text viewer.
constexpr Handler mailHandler{"mail", "x-scheme-handler/mailto"};
constexpr Handler webHandler{"web", "x-scheme-handler/https"};
constexpr Handler textHandler{"text", "text/plain"};
constexpr Handler handlers[] = {mailHandler, webHandler, textHandler};

// An unset variable gives the same empty path as one set to nothing, so SetUp() needs a single
// check. Building a path straight from the null pointer would be undefined.
fs::path environmentFolder(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? fs::path(value) : fs::path();
}

// Installs throw-away default applications in the session's own XDG folders (GIO reads them on
// first use), each a script that appends the address it was given to a log, and fails on anything
// GLib writes to stderr.
class GioWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path data = environmentFolder("XDG_DATA_HOME");
        const fs::path config = environmentFolder("XDG_CONFIG_HOME");
        // With an empty path the files below would land relative to the working directory.
        ASSERT_FALSE(data.empty() || config.empty()) << "run through tests/support/with-private-session.sh";
        scratch_ = data / "workspace-test";
        std::string defaults = "[Default Applications]\n";
        for (const Handler& handler : handlers) {
            const fs::path script = scratch_ / (std::string(handler.name) + ".sh");
            // Each test uses the same folder, so lines logged by an earlier one would count as
            // arrivals in received(). Removing a log that does not exist is no error.
            fs::remove(logOf(handler));
            fs::remove(logOf(handler).string() + ".environment");
            // The second line logs the variable as the script sees it. `-unset` without a colon
            // puts in the word only when the variable is absent; one set to nothing would log an
            // empty line.
            writeFile(script, "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + logOf(handler).string() +
                                  "'\nprintf '%s\\n' \"${HALVIO_DRAWING-unset}\" >>'" +
                                  logOf(handler).string() + ".environment'\n");
            // The script is started by its path, which takes the execute bit.
            fs::permissions(script, fs::perms::owner_all);
            const std::string desktopFile = std::string("halvio-test-") + handler.name + ".desktop";
            // %u marks where the address goes in the command line. MimeType is a list, hence the
            // closing semicolon.
            writeFile(data / "applications" / desktopFile,
                      "[Desktop Entry]\nType=Application\nName=Test " + std::string(handler.name) +
                          "\nExec=" + script.string() + " %u\nMimeType=" + handler.mimeType + ";\n");
            // Gives lines such as x-scheme-handler/mailto=halvio-test-mail.desktop.
            defaults += std::string(handler.mimeType) + "=" + desktopFile + "\n";
        }
        writeFile(config / "mimeapps.list", defaults);

        capture_ = std::make_unique<testing::StderrCapture>();
        ASSERT_TRUE(capture_->capturing());
    }

    void TearDown() override {
        // TearDown() runs even when SetUp() stopped at its first assertion, and then there is no
        // capture yet.
        if (capture_) {
            EXPECT_EQ(capture_->release(), "") << "stderr must stay silent";
        }
    }

    fs::path logOf(const Handler& handler) const { return scratch_ / (std::string(handler.name) + ".log"); }

    // The addresses `handler` was started with, once it has been started `count` times.
    std::vector<std::string> received(const Handler& handler, std::size_t count = 1) const {
        // Waits for at least `count` lines and returns all that are there, so a caller comparing
        // the whole list also notices an extra start. On a timeout it returns what did arrive.
        std::vector<std::string> lines;
        const bool arrived = iterateUntil(
            nullptr,
            [&] {
                const std::string text = readFile(logOf(handler));
                // Each poll reads the log from its start, so lines from the poll before must go.
                lines.clear();
                // Only lines closed by a newline count: "a\nb" yields just "a", so an address
                // still being written is not taken for a whole one.
                for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
                     start = end + 1)
                    lines.push_back(text.substr(start, end - start));
                return lines.size() >= count;
            },
            10s);
        EXPECT_TRUE(arrived) << handler.name << " handler was not started " << count << " time(s)";
        return lines;
    }

    fs::path scratch_;
    // Constructed with the fixture, before SetUp() installs the default applications; the first
    // open() comes after both.
    GioWorkspace workspace_;

private:
    std::unique_ptr<testing::StderrCapture> capture_;
};

TEST_F(GioWorkspaceTest, EachAddressReachesItsDefaultApplicationUnchanged) {
    // The space makes address and path differ: the address has invoice%20notes.txt where the path
    // has invoice notes.txt.
    const fs::path document = scratch_ / "invoice notes.txt";
    writeFile(document, "paid in full\n");
    // The returned string belongs to the caller, so it is copied and then released with g_free().
    gchar* documentUri = g_filename_to_uri(document.c_str(), nullptr, nullptr);
    ASSERT_NE(documentUri, nullptr);
    const std::string fileAddress = documentUri;
    g_free(documentUri);
    ASSERT_NE(fileAddress.find("%20"), std::string::npos);

    // GIO hands a local file to its application as a path, as xdg-open does.
    const struct {
        Handler handler;
        std::string address;
        std::string received;
    } cases[] = {
        {mailHandler, "mailto:front desk+billing@acme.example?subject=Invoice 12&body=a+b", ""},
        {webHandler, "https://acme.example/jobs/7?q=roof%20tiles&x=1+2#notes", ""},
        {textHandler, fileAddress, document.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        workspace_.open(c.address);
        // An empty `received` in the table means the address itself is expected, character for
        // character, spaces and plus signs included.
        EXPECT_EQ(received(c.handler), std::vector<std::string>{c.received.empty() ? c.address : c.received});
    }
}

// An address nothing handles goes first; the browser's address after it marks when the desktop
// has dealt with both. The browser must not have been handed anything else.
TEST_F(GioWorkspaceTest, AddressesWithoutAHandlerOrMalformedAreIgnoredQuietly) {
    const std::string ignored[] = {
        "nosuchscheme:x", "",
        "not an address", "%zz",
        "mailto",         "file:///no/such/folder/missing.txt",
        "\xff\xfe:\x80",  std::string("https://acme.example\0.evil.example/", 35),
    };
    for (const std::string& address : ignored)
        workspace_.open(address);
    const std::string marker = "https://acme.example/after";
    workspace_.open(marker);

    EXPECT_EQ(received(webHandler), std::vector<std::string>{marker});
    // Lets whatever is still pending on the default context run, so that a late start or message
    // shows up before the test ends.
    iterateUntil(nullptr, [] { return !g_main_context_pending(nullptr); });
    // A log comes into being only when its script runs, so a missing file means the application
    // was not started.
    EXPECT_FALSE(fs::exists(logOf(mailHandler)));
    EXPECT_FALSE(fs::exists(logOf(textHandler)));
}

TEST_F(GioWorkspaceTest, VariablesSetForTheProgramOnlyAreNotPassedOn) {
    // Set in the test's own process, whose environment started programs inherit by default.
    g_setenv("HALVIO_DRAWING", "cairo", TRUE);
    GioWorkspace keeping({"HALVIO_DRAWING"});
    keeping.open("https://acme.example/first");
    ASSERT_EQ(received(webHandler).size(), 1u);
    workspace_.open("https://acme.example/second");
    // The log still holds the first start, so the second one brings it to two lines.
    ASSERT_EQ(received(webHandler, 2).size(), 2u);
    g_unsetenv("HALVIO_DRAWING");
    // "unset" comes from the start through `keeping`, which was given the variable's name to hold
    // back, "cairo" from the one through workspace_, which was given none.
    EXPECT_EQ(readFile(logOf(webHandler).string() + ".environment"), "unset\ncairo\n");
}

} // namespace
} // namespace halvio
