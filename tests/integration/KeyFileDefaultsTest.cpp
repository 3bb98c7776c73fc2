/*
 * Puts the settings store through round trips, hand-written and damaged files, and writes that
 * fail, all on real files. A test changes values in one KeyFileDefaults, gets them to disk with
 * flush() or by destroying the store, then reads them back through a second store on the same path
 * or through plain GKeyFile. The inner blocks are there for that: the first store has to be gone,
 * and so written, before the next one opens. In the file, values sit in the groups Boolean,
 * Integer and Data, the last as base64.
 */
#include "platform/linux/KeyFileDefaults.h"

#include "support/Files.h"
#include "support/StderrCapture.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glib.h>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <sched.h>
#include <set>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace halvio {
namespace {

using halvio::testing::readFile;
using halvio::testing::writeFile;

namespace fs = std::filesystem;
using namespace std::string_literals;

// Lists the names directly inside `folder`, without descending. Comparing the whole set shows a
// temporary file left beside the settings. Throws when the folder does not exist.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. A failed
// stat() gives 0, which equals none of the modes the tests expect.
unsigned permissions(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_unref)>;

// The file as any other GKeyFile reader sees it; null when it does not parse.
KeyFile parse(const fs::path& path) {
    // The deleter drops the reference on every way out, and reset() turns a failed load into the
    // null the callers check for.
    KeyFile file(g_key_file_new(), &g_key_file_unref);
    if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr))
        file.reset();
    return file;
}

// Returns the text as it stands after the equals sign, with no conversion, so a test can check the
// exact spelling in the file. A missing group or key gives "<missing>", which no test expects as a
// value. g_free() accepts the null of that case.
std::string rawValue(const KeyFile& file, const char* group, const char* key) {
    gchar* value = g_key_file_get_value(file.get(), group, key, nullptr);
    std::string result = value ? value : "<missing>";
    g_free(value);
    return result;
}

// Each test runs in a fresh folder under the session's XDG_CONFIG_HOME and fails on anything written
// to stderr, where GLib's critical warnings go.
class KeyFileDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // An empty value is refused as well, since the scratch folder would then be made at the
        // root of the file system.
        ASSERT_TRUE(config != nullptr && *config != '\0')
            << "run through tests/support/with-private-session.sh";
        std::string scratch = std::string(config) + "/keyfile-defaults-XXXXXX";
        // g_mkdtemp() replaces the X's in place, so it gets the string's own writable buffer;
        // `scratch` holds the real name afterwards.
        ASSERT_NE(g_mkdtemp(scratch.data()), nullptr);
        scratch_ = scratch;
        folder_ = scratch_ / "halvio"; // absent, so the backend has to create it
        path_ = folder_ / "defaults.ini";
        // The name a file that cannot be read is moved to: the full file name plus .damaged, so
        // defaults.ini.damaged in the same folder.
        aside_ = path_.string() + ".damaged";

        // Started last, so the capture covers the test body and not the preparation above.
        capture_ = std::make_unique<testing::StderrCapture>();
        ASSERT_TRUE(capture_->capturing());
    }

    void TearDown() override {
        // Null when SetUp() gave up before starting the capture.
        if (capture_) {
            EXPECT_EQ(capture_->release(), "") << "stderr must stay silent";
        }
    }

    fs::path scratch_;
    fs::path folder_;
    fs::path path_;
    fs::path aside_;

private:
    // Held by pointer because capturing is to begin in SetUp(), not when the fixture is
    // constructed.
    std::unique_ptr<testing::StderrCapture> capture_;
};

TEST_F(KeyFileDefaultsTest, ValuesPersistInAPrivateFileThatGKeyFileReads) {
    {
        // No flush() here: leaving the block destroys the store, and that alone has to save the
        // values.
        KeyFileDefaults defaults(path_);
        defaults.setBoolean("morning.enabled", true);
        defaults.setBoolean("morning.sound", false);
        defaults.setInteger("morning.hour", 7);
        defaults.setBytes("reminders.cache", R"({"items":[]})");
    }

    KeyFileDefaults reopened(path_);
    EXPECT_EQ(reopened.boolean("morning.enabled"), true);
    EXPECT_EQ(reopened.boolean("morning.sound"), false);
    EXPECT_EQ(reopened.integer("morning.hour"), 7);
    EXPECT_EQ(reopened.bytes("reminders.cache"), R"({"items":[]})");

    KeyFile file = parse(path_);
    ASSERT_TRUE(file);
    EXPECT_EQ(rawValue(file, "Boolean", "morning.enabled"), "true");
    EXPECT_EQ(rawValue(file, "Boolean", "morning.sound"), "false");
    EXPECT_EQ(rawValue(file, "Integer", "morning.hour"), "7");
    // Base64 of the 12 bytes {"items":[]}: four groups of three bytes become 16 characters, with
    // no padding.
    EXPECT_EQ(rawValue(file, "Data", "reminders.cache"), "eyJpdGVtcyI6W119");
    // The folder did not exist, so its mode is the one the store gave it. Only the owner may enter
    // it or read the file.
    EXPECT_EQ(permissions(folder_), 0700u);
    EXPECT_EQ(permissions(path_), 0600u);
}

TEST_F(KeyFileDefaultsTest, DefaultLocationIsInTheUserConfigFolder) {
    const fs::path folder = fs::path(std::getenv("XDG_CONFIG_HOME")) / "halvio";
    // The test ends by deleting this folder, so it must not start when somebody's settings are
    // already there.
    if (fs::exists(folder))
        GTEST_SKIP() << "leaving the existing " << folder << " alone";

    EXPECT_EQ(KeyFileDefaults().path(), (folder / "defaults.ini").string());
    // The temporary store is destroyed at the end of the statement, which writes the value before
    // the next line reads it.
    KeyFileDefaults().setInteger("morning.hour", 8);
    EXPECT_EQ(KeyFileDefaults((folder / "defaults.ini").string()).integer("morning.hour"), 8);
    fs::remove_all(folder);
}

TEST_F(KeyFileDefaultsTest, AKeyReadsOnlyAsTheTypeLastStored) {
    // One change to the same key and what each getter must answer after it. std::nullopt means
    // that a read as this type finds nothing.
    struct Step {
        const char* name;
        std::function<void(Defaults&)> set;
        std::optional<bool> boolean;
        std::optional<std::int64_t> integer;
        std::optional<std::string> bytes;
    };
    // Each step stores another type than the one before, so the old entry has to leave its group.
    // The bytes "1" must not read as the integer 1, and the final 0 tells a stored zero from a
    // missing value.
    const std::vector<Step> steps = {
        {"integer", [](Defaults& d) { d.setInteger("sync.state", 1); }, std::nullopt, 1, std::nullopt},
        {"bytes", [](Defaults& d) { d.setBytes("sync.state", "1"); }, std::nullopt, std::nullopt, "1"},
        {"boolean", [](Defaults& d) { d.setBoolean("sync.state", true); }, true, std::nullopt, std::nullopt},
        {"integer again", [](Defaults& d) { d.setInteger("sync.state", 0); }, std::nullopt, 0, std::nullopt},
    };

    KeyFileDefaults defaults(path_);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.set(defaults);
        // Without it the store opened next could still read the file of the step before.
        defaults.flush();
        const KeyFileDefaults reopened(path_);
        // Both the store that made the change and one that read it from disk must agree. The casts
        // give the list a single element type.
        for (const Defaults* d :
             {static_cast<const Defaults*>(&defaults), static_cast<const Defaults*>(&reopened)}) {
            EXPECT_EQ(d->boolean("sync.state"), step.boolean);
            EXPECT_EQ(d->integer("sync.state"), step.integer);
            EXPECT_EQ(d->bytes("sync.state"), step.bytes);
        }
    }
}

TEST_F(KeyFileDefaultsTest, RemovePersistsAndSparesOtherKeys) {
    {
        KeyFileDefaults defaults(path_);
        defaults.setBoolean("old.flag", true);
        defaults.setInteger("old.count", 2);
        defaults.setBytes("old.blob", "x");
        defaults.setInteger("kept.count", 5);
        // The removals follow the changes with no flush() between them, so a change that has not
        // been written yet must not come back after its key was removed.
        defaults.remove("old.flag");
        defaults.remove("old.count");
        defaults.remove("old.blob");
        // The removal shows at once in the same store, before anything is known to be on disk.
        EXPECT_EQ(defaults.boolean("old.flag"), std::nullopt);
    }

    KeyFileDefaults reopened(path_);
    EXPECT_EQ(reopened.boolean("old.flag"), std::nullopt);
    EXPECT_EQ(reopened.integer("old.count"), std::nullopt);
    EXPECT_EQ(reopened.bytes("old.blob"), std::nullopt);
    // Shows that the removals did not take the rest of the Integer group with them.
    EXPECT_EQ(reopened.integer("kept.count"), 5);
}

TEST_F(KeyFileDefaultsTest, BytesAndIntegersRoundTripExactly) {
    // All 256 byte values, from 255 down to 0.
    std::string everyByte;
    for (int c = 255; c >= 0; --c)
        everyByte += static_cast<char>(c);
    // The lengths reach each base64 ending: "nul" is 1 byte and ends in two equals signs,
    // "inner-nuls" is 5 and ends in one, "every-byte" is 768 and has none. As 256 leaves 1 when
    // divided by 3, the three copies put each byte value in all three places of a group. The s
    // suffix keeps NUL bytes that a plain literal would end at.
    const std::vector<std::pair<std::string, std::string>> blobs = {
        {"empty", ""},
        {"nul", "\0"s},
        {"inner-nuls", "a\0b\0\0"s},
        {"invalid-utf8", "\xff\xfe\xc3(\x80"},
        {"newlines", "one\ntwo\r\n\n"},
        {"ini-syntax", "[Data]\nkey=1 # not a comment\n;==\\n"},
        {"edge-spaces", "  padded \t"},
        {"every-byte", everyByte + everyByte + everyByte},
    };
    // The ends of the range and their neighbourhood. The lowest value has no positive counterpart,
    // which trips code that parses digits first and negates later. The 1 is widened before the
    // addition, so 2147483648 is reached without overflowing 32 bits.
    const std::vector<std::int64_t> numbers = {
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::min() + 1,
        -1,
        0,
        std::numeric_limits<std::int32_t>::max() + std::int64_t{1},
        std::numeric_limits<std::int64_t>::max(),
    };
    {
        KeyFileDefaults defaults(path_);
        for (const auto& [name, blob] : blobs)
            defaults.setBytes("cache." + name, blob);
        for (std::size_t i = 0; i < numbers.size(); ++i)
            defaults.setInteger("number." + std::to_string(i), numbers[i]);
    }

    KeyFileDefaults reopened(path_);
    for (const auto& [name, blob] : blobs)
        EXPECT_EQ(reopened.bytes("cache." + name), blob) << name;
    for (std::size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(reopened.integer("number." + std::to_string(i)), numbers[i]);
}

TEST_F(KeyFileDefaultsTest, KeysGKeyFileCannotHoldAsTheyAreStillRoundTrip) {
    // Names with characters the file format uses itself, such as =, [ and #, with spaces at the
    // edges, line breaks, or bytes that are not UTF-8. "a=b" and "a%3Db" stand side by side
    // because percent-escaping the first without escaping the percent sign of the second would
    // give both one name. "Encoding" is a name GKeyFile itself looks at in a file's first group.
    const std::vector<std::string> keys = {
        " padded ", "a=b",        "a%3Db",      "x[de]", "#comment",  "line\nbreak", "semi;colon",
        "grüße",    "\xff\x00z"s, "UPPER.case", "100%",  "[Integer]", "tab\tkey",    "Encoding",
    };
    {
        KeyFileDefaults defaults(path_);
        // The value is the key's position, so two keys falling together would show as a wrong
        // number.
        for (std::size_t i = 0; i < keys.size(); ++i)
            defaults.setInteger(keys[i], static_cast<std::int64_t>(i));
        defaults.setInteger("plain.key", -1);
        // The empty key has no form in the file; it must not disturb the rest.
        defaults.setInteger("", 42);
        // The value is not kept in memory either, so the running program sees what a later run
        // would.
        EXPECT_EQ(defaults.integer(""), std::nullopt);
        defaults.remove("");
    }

    KeyFileDefaults reopened(path_);
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(reopened.integer(keys[i]), static_cast<std::int64_t>(i)) << keys[i];
    EXPECT_EQ(reopened.integer("plain.key"), -1);
    KeyFile file = parse(path_);
    ASSERT_TRUE(file);
    // An ordinary name is written as it is, so other readers find it under the same key.
    EXPECT_EQ(rawValue(file, "Integer", "plain.key"), "-1");
}

TEST_F(KeyFileDefaultsTest, ValuesOfTheWrongFormReadAsMissing) {
    // Each group has one good entry, which shows that the group is read at all, and several that a
    // lenient parser might accept. The two long integers are one past either end of the 64-bit
    // range. "length" has nine characters, no multiple of four. In "padding", R stands for 17,
    // binary 010001: only its first two bits belong to the byte, and the four left over are not
    // zero as they should be.
    const std::string text = "[Boolean]\n"
                             "good=true\n"
                             "word=yes\n"
                             "upper=TRUE\n"
                             "empty=\n"
                             "[Integer]\n"
                             "good=-12\n"
                             "word=abc\n"
                             "suffix=12abc\n"
                             "fraction=1.5\n"
                             "overflow=9223372036854775808\n"
                             "underflow=-9223372036854775809\n"
                             "empty=\n"
                             "[Data]\n"
                             "good=SGFsdmlv\n"
                             "symbols=@@@@\n"
                             "length=SGFsdmlv=\n"
                             "padding=QR==\n"
                             "inner-space=SGFs dmlv\n";
    writeFile(path_, text);

    KeyFileDefaults defaults(path_);
    EXPECT_EQ(defaults.boolean("good"), true);
    EXPECT_EQ(defaults.integer("good"), -12);
    EXPECT_EQ(defaults.bytes("good"), "Halvio");
    // Only the exact words true and false count, so neither yes nor TRUE is a boolean.
    for (const char* key : {"word", "upper", "empty"})
        EXPECT_EQ(defaults.boolean(key), std::nullopt) << key;
    for (const char* key : {"word", "suffix", "fraction", "overflow", "underflow", "empty"})
        EXPECT_EQ(defaults.integer(key), std::nullopt) << key;
    for (const char* key : {"symbols", "length", "padding", "inner-space"})
        EXPECT_EQ(defaults.bytes(key), std::nullopt) << key;
    // Nothing was set or removed, so the file must be untouched, bad entries included.
    EXPECT_EQ(readFile(path_), text);
}

TEST_F(KeyFileDefaultsTest, ANameWrittenTwiceInTheFileIsGoneForGoodOnceRemoved) {
    // The empty first group keeps GKeyFile from taking the next one's "Encoding" for the file's.
    writeFile(path_,
              "# kept\n[Notes]\n"
              "[Boolean]\nEncoding=latin-1\nmorning.enabled=false\nmorning.sound=true\nmorning.enabled=true\n"
              "[Integer]\nmorning.hour=6\nmorning.hour=7\n");
    {
        KeyFileDefaults defaults(path_);
        // As GKeyFile reads it: the last line.
        EXPECT_EQ(defaults.boolean("morning.enabled"), true);
        EXPECT_EQ(defaults.integer("morning.hour"), 7);
        // Both lines have to go. Deleting only the last would let the earlier "false" show through
        // when the file is read again.
        defaults.remove("morning.enabled");
        // Storing another type has to clear both integer lines in the same way.
        defaults.setBytes("morning.hour", "x");
    }
    const KeyFileDefaults reopened(path_);
    EXPECT_EQ(reopened.boolean("morning.enabled"), std::nullopt);
    EXPECT_EQ(reopened.integer("morning.hour"), std::nullopt);
    EXPECT_EQ(reopened.bytes("morning.hour"), "x");
    // This line stood between the two that were removed.
    EXPECT_EQ(reopened.boolean("morning.sound"), true);
    // A comment somebody put in the file outlives the rewrite.
    EXPECT_NE(readFile(path_).find("# kept"), std::string::npos);
}

TEST_F(KeyFileDefaultsTest, DamagedFileSurvivesReadingAndIsMovedAsideByTheFirstWrite) {
    // GKeyFile rejects each of these. The literal of "binary" is split after \x7f because the E
    // that follows is a hex digit and would be read as part of the escape.
    // "broken-after-good-lines" has a valid morning.hour before the bad line, and still nothing of
    // it may be used.
    const std::vector<std::pair<std::string, std::string>> damaged = {
        {"binary", "\x7f"
                   "ELF\x02\x01\0\0\xff\xfe\n"s},
        {"no-group", "morning.hour=7\n"},
        {"broken-after-good-lines", "[Integer]\nmorning.hour=7\nnot a pair\n"},
        {"unclosed-group", "[Integer\nmorning.hour=7\n"},
    };
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        const fs::path path = scratch_ / name / "defaults.ini";
        const fs::path aside = path.string() + ".damaged";
        writeFile(path, bytes);
        // Something already has the name the damaged file is to be moved to.
        writeFile(aside, "an older damaged file");

        {
            KeyFileDefaults defaults(path.string());
            EXPECT_EQ(defaults.integer("morning.hour"), std::nullopt);
            // Removing a key that is not there changes nothing, so it must not count as the first
            // write.
            defaults.remove("morning.hour");
        }
        EXPECT_EQ(readFile(path), bytes);
        EXPECT_EQ(readFile(aside), "an older damaged file");

        {
            KeyFileDefaults defaults(path.string());
            defaults.setInteger("morning.hour", 9);
            // Only the first write moves a file aside; the fresh file must stay.
            defaults.setBoolean("morning.enabled", true);
        }
        // The older file has given way to the damaged one. Had the second change moved a file
        // aside too, the fresh settings would be found here instead.
        EXPECT_EQ(readFile(aside), bytes);
        EXPECT_TRUE(parse(path));
        KeyFileDefaults reopened(path.string());
        EXPECT_EQ(reopened.integer("morning.hour"), 9);
        EXPECT_EQ(reopened.boolean("morning.enabled"), true);
    }
}

TEST_F(KeyFileDefaultsTest, DirectoryInPlaceOfTheFileIsMovedAsideWithItsContents) {
    // Makes defaults.ini itself a folder, with a file two levels down.
    writeFile(path_ / "inside" / "note", "mine");

    {
        KeyFileDefaults defaults(path_);
        EXPECT_EQ(defaults.boolean("morning.enabled"), std::nullopt);
        defaults.setBoolean("morning.enabled", true);
    }

    EXPECT_EQ(readFile(aside_ / "inside" / "note"), "mine");
    // The write has put a regular file where the folder was.
    EXPECT_EQ(KeyFileDefaults(path_).boolean("morning.enabled"), true);
}

TEST_F(KeyFileDefaultsTest, FailedWritesKeepValuesInMemoryAndDestroyNothing) {
    {
        SCOPED_TRACE("damaged file that cannot be moved aside");
        writeFile(path_, "garbage\n");
        // A file cannot be renamed over a folder, so the damaged file has nowhere to go.
        fs::create_directories(aside_ / "occupied");
        KeyFileDefaults defaults(path_);
        defaults.setInteger("morning.hour", 6);
        defaults.setBytes("reminders.cache", "body");
        // flush() has to return even though the write cannot succeed.
        defaults.flush();
        EXPECT_EQ(defaults.integer("morning.hour"), 6);
        EXPECT_EQ(defaults.bytes("reminders.cache"), "body");
        // With no way to keep the damaged file elsewhere, it must not be overwritten, even at the
        // price of not saving.
        EXPECT_EQ(readFile(path_), "garbage\n");
        EXPECT_TRUE(fs::is_directory(aside_ / "occupied"));
    }
    {
        SCOPED_TRACE("folder blocked by a file");
        // A path through a regular file can be neither created nor opened, so the store cannot
        // even make its folder.
        const fs::path blocker = scratch_ / "blocker";
        writeFile(blocker, "not a folder");
        KeyFileDefaults defaults((blocker / "defaults.ini").string());
        defaults.setBoolean("morning.enabled", false);
        defaults.flush();
        EXPECT_EQ(defaults.boolean("morning.enabled"), false);
        EXPECT_EQ(readFile(blocker), "not a folder");
    }
}

TEST_F(KeyFileDefaultsTest, ChangesMadeWhileEarlierOnesAreWrittenAllReachTheFile) {
    // Large values keep the writer busy, so later changes pile up behind a write under way.
    const std::string large(200000, 'q');
    {
        KeyFileDefaults defaults(path_);
        for (int i = 0; i < 60; ++i) {
            // Four slots are overwritten in turn, so later values keep replacing ones that may
            // still be waiting.
            defaults.setBytes("cache." + std::to_string(i % 4), large + std::to_string(i));
            defaults.setInteger("count", i);
            // Removes the slot that the next round fills again: at i = 7 that is cache.0, which i
            // = 8 stores anew. A removal applied late would wipe out the newer value.
            if (i % 7 == 0)
                defaults.remove("cache." + std::to_string((i + 1) % 4));
            // A key of its own for each round, so a single lost change can be told by its number.
            defaults.setBoolean("flag." + std::to_string(i), i % 2 == 0);
        }
        defaults.flush();
        const KeyFileDefaults flushed(path_);
        EXPECT_EQ(flushed.integer("count"), 59);
        // 59 leaves 3 when divided by 4, so the last round wrote this slot.
        EXPECT_EQ(flushed.bytes("cache.3"), large + "59");
        // Removed at i = 56 and stored again at i = 57.
        EXPECT_EQ(flushed.bytes("cache.1"), large + "57");
        // Left without a flush(), so only the destructor can save it.
        defaults.setInteger("count", 60);
    }
    // Destroying the store writes what was still waiting.
    const KeyFileDefaults reopened(path_);
    EXPECT_EQ(reopened.integer("count"), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(reopened.boolean("flag." + std::to_string(i)), i % 2 == 0) << i;
    // The last four rounds, 56 to 59, filled slots 0 to 3 in that order, as 56 is a multiple of 4.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(reopened.bytes("cache." + std::to_string(slot)), large + std::to_string(56 + slot)) << slot;
}

TEST_F(KeyFileDefaultsTest, WritesReplaceTheFileWhole) {
    KeyFileDefaults defaults(path_);
    defaults.setInteger("morning.hour", 7);
    defaults.flush();
    const std::string before = readFile(path_);
    // A reader that opened the old file keeps a complete old version rather than a torn one.
    fs::create_hard_link(path_, scratch_ / "opened-by-a-reader");

    // Much larger than the old contents, so writing into the old file would show at once through
    // the link.
    defaults.setBytes("reminders.cache", std::string(100000, '\xab'));
    defaults.flush();

    // The link still leads to the old file's data, which holds only if the new contents came in as
    // a separate file put in its place.
    EXPECT_EQ(readFile(scratch_ / "opened-by-a-reader"), before);
    EXPECT_EQ(entries(folder_), std::set<std::string>{"defaults.ini"});
    KeyFile file = parse(path_);
    ASSERT_TRUE(file);
    // The value from the earlier write is carried over into the replaced file.
    EXPECT_EQ(rawValue(file, "Integer", "morning.hour"), "7");
    EXPECT_EQ(permissions(path_), 0600u);
}

// Where the settings file cannot grow: a file size limit (writes fail with EFBIG) or a small
// disk filled up (ENOSPC).
enum class NoRoom { FileSizeLimit, FullDisk };

// GoogleTest finds it by its name and parameter type and uses it to show the parameter in its
// messages.
void PrintTo(NoRoom room, std::ostream* out) {
    *out << (room == NoRoom::FileSizeLimit ? "FileSizeLimit" : "FullDisk");
}

// Runs the same fixture once for each way of running out of room. With FullDisk, SetUp() moves
// folder_ and path_ onto a small disk of their own; with FileSizeLimit they stay in the scratch
// folder. takeTheRoom() and giveTheRoomBack() belong together as a pair, because the limit holds
// for the whole process.
class KeyFileDefaultsWithoutRoom : public KeyFileDefaultsTest, public ::testing::WithParamInterface<NoRoom> {
protected:
    void SetUp() override {
        KeyFileDefaultsTest::SetUp();
        // A failed assertion in the base SetUp() leaves only that function, so it has to be looked
        // for here before scratch_ is used.
        if (HasFatalFailure() || GetParam() != NoRoom::FullDisk)
            return;
        // A 64 kB disk of our own, in a mount namespace of our own so nobody else sees it.
        if (unshare(CLONE_NEWNS) != 0)
            GTEST_SKIP() << "no mount namespace: " << std::strerror(errno);
        // A new namespace begins with copies of the old mounts, which may still pass changes back
        // and forth. Making them all private keeps the disk below from appearing outside.
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        disk_ = scratch_ / "disk";
        fs::create_directories(disk_);
        ASSERT_EQ(mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
        folder_ = disk_ / "halvio";
        path_ = folder_ / "defaults.ini";
    }
    void TearDown() override {
        // Empty unless SetUp() got as far as choosing a place for the disk. MNT_DETACH takes it
        // away even while something on it is still open.
        if (!disk_.empty())
            umount2(disk_.c_str(), MNT_DETACH);
        KeyFileDefaultsTest::TearDown();
    }

    // A failed assertion leaves only this helper, so the caller has to check HasFatalFailure()
    // afterwards.
    void takeTheRoom() {
        if (GetParam() == NoRoom::FileSizeLimit) {
            // By default this signal ends the process when a write passes the limit; ignored, the
            // write fails with EFBIG instead.
            std::signal(SIGXFSZ, SIG_IGN);
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_), 0);
            rlimit small = saved_;
            // Only the soft limit is lowered. The hard one stays, so the old value can be put back
            // without privileges.
            small.rlim_cur = 4096;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            return;
        }
        std::FILE* filler = std::fopen((disk_ / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        const std::string block(4096, 'f');
        // Each block is flushed at once, so a full disk shows in the loop and not later from
        // stdio's buffer. The loop ends at the first block that does not fit.
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
               std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }

    void giveTheRoomBack() {
        if (GetParam() == NoRoom::FileSizeLimit) {
            // The limit goes up before the signal gets its default action back; the other way
            // round, a write in between could end the process.
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved_), 0);
            std::signal(SIGXFSZ, SIG_DFL);
        } else {
            fs::remove(disk_ / "filler");
        }
    }

private:
    // Also tells TearDown() whether there may be a disk to unmount.
    fs::path disk_;
    rlimit saved_{};
};

TEST_P(KeyFileDefaultsWithoutRoom, AFailedWriteKeepsTheOldFileWholeAndTheValueForTheNextOne) {
    KeyFileDefaults defaults(path_);
    defaults.setInteger("morning.hour", 7);
    defaults.setBytes("morning.cache", R"({"days":[]})");
    // Puts a complete file on disk while there is still room; it is the one that has to survive.
    defaults.flush();
    const std::string before = readFile(path_);
    ASSERT_TRUE(parse(path_));
    // As base64 this takes 26668 characters, far beyond the 4096 bytes the size limit allows.
    const std::string cache(20000, 'r');

    takeTheRoom();
    if (HasFatalFailure())
        return;
    defaults.setBytes("reminders.cache", cache);
    defaults.flush();
    // Everything is collected while there is no room and compared only after it is back, since the
    // size limit would also apply to files the test's own output goes to.
    const std::string during = readFile(path_);
    const auto leftOver = entries(folder_);
    const KeyFileDefaults reopened(path_);
    giveTheRoomBack();

    EXPECT_EQ(during, before) << "the old file, whole";
    EXPECT_EQ(leftOver, std::set<std::string>{"defaults.ini"}) << "no half-written file beside it";
    EXPECT_EQ(reopened.integer("morning.hour"), 7);
    EXPECT_EQ(reopened.bytes("reminders.cache"), std::nullopt);
    EXPECT_EQ(defaults.bytes("reminders.cache"), cache) << "kept for this run";

    // The next write that fits also saves what the failed one could not.
    defaults.setBoolean("morning.enabled", true);
    defaults.flush();
    KeyFileDefaults later(path_);
    EXPECT_EQ(later.bytes("reminders.cache"), cache);
    EXPECT_EQ(later.bytes("morning.cache"), R"({"days":[]})");
    EXPECT_EQ(later.integer("morning.hour"), 7);
    EXPECT_EQ(later.boolean("morning.enabled"), true);
}

// Makes one test for each parameter; without this the TEST_P above would have no parameters to run
// with.
INSTANTIATE_TEST_SUITE_P(KeyFileDefaults, KeyFileDefaultsWithoutRoom,
                         ::testing::Values(NoRoom::FileSizeLimit, NoRoom::FullDisk), [](const auto& tested) {
                             // The returned text becomes the end of the test's name, where only
                             // letters, digits and underscores are allowed.
                             return std::string(tested.param == NoRoom::FileSizeLimit ? "FileSizeLimit"
                                                                                      : "FullDisk");
                         });

} // namespace
} // namespace halvio
