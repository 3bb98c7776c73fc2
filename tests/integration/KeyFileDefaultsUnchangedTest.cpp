/*
 * Checks on disk that KeyFileDefaults skips the write when a value it already holds is stored
 * again, yet still writes when the value or its type differs or an earlier write failed. Each test
 * gets a fresh scratch folder. Results are judged by the file's identity or by a second
 * KeyFileDefaults on the same path, so they don't rest on what the first object keeps in memory.
 */
#include "platform/linux/KeyFileDefaults.h"
#include "support/Files.h"

#include <filesystem>
#include <glib.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace halvio {
namespace {

namespace fs = std::filesystem;
using halvio::testing::writeFile;

// Every write replaces the file by a new one (written aside, then renamed over it), so the file's
// identity tells whether it was written; a second link keeps the old one from being reused.
ino_t identity(const fs::path& path) {
    struct stat info {};
    // Gives 0 when the file can't be read, so two missing files would compare equal;
    // create_hard_link throws before that can happen.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class KeyFileDefaultsUnchangedTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string scratch = (fs::path(g_get_tmp_dir()) / "keyfile-unchanged-XXXXXX").string();
        ASSERT_NE(g_mkdtemp(scratch.data()), nullptr);
        scratch_ = scratch;
        // The halvio folder doesn't exist yet, so the first write has to create it.
        path_ = scratch_ / "halvio" / "defaults.ini";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    fs::path scratch_;
    fs::path path_;
};

TEST_F(KeyFileDefaultsUnchangedTest, StoringTheHeldValueAgainWritesNothing) {
    const std::string reply(300000, 'r');
    KeyFileDefaults defaults(path_.string());
    defaults.setBytes("reminders.cache", reply);
    defaults.setInteger("morning.hour", 7);
    defaults.setBoolean("morning.enabled", true);
    defaults.flush();
    const fs::path written = scratch_ / "as-written";
    fs::create_hard_link(path_, written);

    defaults.setBytes("reminders.cache", reply);
    defaults.setInteger("morning.hour", 7);
    defaults.setBoolean("morning.enabled", true);
    defaults.flush();
    EXPECT_EQ(identity(path_), identity(written));

    // One byte more must bring a new file, which shows that the equality above didn't come from
    // writes having stopped altogether.
    defaults.setBytes("reminders.cache", reply + "!");
    defaults.flush();
    EXPECT_NE(identity(path_), identity(written));
    EXPECT_EQ(KeyFileDefaults(path_.string()).bytes("reminders.cache"), reply + "!");
}

TEST_F(KeyFileDefaultsUnchangedTest, TheSameTextAsAnotherTypeIsAChange) {
    // These three bytes are "true" in base64, the very text of a stored true.
    const std::string bytes = "\xb6\xbb\x9e";
    {
        // No flush here: the end of this block must leave both changes on disk before the file is
        // reopened. Comparing text alone would drop the second call and leave a boolean.
        KeyFileDefaults defaults(path_.string());
        defaults.setBoolean("flag", true);
        defaults.setBytes("flag", bytes);
    }
    KeyFileDefaults reopened(path_.string());
    EXPECT_EQ(reopened.boolean("flag"), std::nullopt);
    EXPECT_EQ(reopened.bytes("flag"), bytes);
}

TEST_F(KeyFileDefaultsUnchangedTest, AValueWhoseWriteFailedIsWrittenWhenStoredAgain) {
    const fs::path blocker = scratch_ / "blocked";
    writeFile(blocker, "a file where the folder should be");
    const fs::path path = blocker / "defaults.ini";
    KeyFileDefaults defaults(path.string());
    defaults.setInteger("morning.hour", 6);
    defaults.flush();
    ASSERT_FALSE(fs::exists(path));

    fs::remove(blocker);
    // Same object, same value: had the failed 6 counted as stored, this call would be skipped and
    // no file would appear.
    defaults.setInteger("morning.hour", 6);
    defaults.flush();
    EXPECT_EQ(KeyFileDefaults(path.string()).integer("morning.hour"), 6);
}

} // namespace
} // namespace halvio
