/*
 * Checks the store by what its calls return and by what they leave on disk. Each test gets a
 * scratch folder, and its stores are often opened in pairs on one path, standing for the program
 * that adds requests and the agent that reads them. Helpers write raw databases and forged pages,
 * to put a file in a known bad state before or while a store uses it. Damage must end with the old
 * file under a ".damaged" name and a working new one; a failure that is not damage must leave the
 * file where it is.
 */
#include "notifier/NotificationStore.h"

#include "support/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glib.h>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halvio::notifier {
namespace {

using halvio::testing::readFile;
using halvio::testing::writeFile;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

// Passed to add in place of the current time, so that an expected firing time is plain arithmetic:
// an interval of 90500 ms must fire 90.5 s after midnight UTC.
const NotificationStore::TimePoint addedAt{std::chrono::sys_days{std::chrono::year{2026} / 3 / 2}};

// The tests tell requests apart by identifier and title, so the other fields are fixed. The
// default is a calendar trigger, for which the store gives no firing instant.
NotificationRequest request(std::string identifier, std::string title,
                            NotificationTrigger trigger = CalendarTrigger{2026, 3, 3, 7, 30}) {
    return {std::move(identifier), {std::move(title), "", "body", true, "morning"}, trigger};
}

// Keeps order and repeats, so comparing the result with a list also checks the places and shows an
// identifier that is listed twice.
std::vector<std::string> identifiers(const std::vector<StoredRequest>& stored) {
    std::vector<std::string> result;
    for (const auto& s : stored)
        result.push_back(s.request.identifier);
    return result;
}

// The mask drops the file type and keeps the permission bits. A path that cannot be examined gives
// 0, which matches neither 0600 nor 0700, so a missing file fails the comparison.
unsigned permissions(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A plain SQLite database made without the store.
void makeDatabase(const fs::path& path, const char* sql) {
    fs::create_directories(path.parent_path());
    sqlite3* db = nullptr;
    // Creates the file if there is none, but also opens an existing one, which lets a test run a
    // statement on a store's file from a second connection. A failed assertion returns from this
    // helper only, not from the test.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// The one row of the schema, as its page holds it, rewritten to claim 2^32 - 1 bytes and to have the
// column types that `retype` makes of its own; `expected` is what SQLite then says on reading it.
void forgeTheSchemaRow(const fs::path& path, const std::function<std::string(std::string)>& retype,
                       int expected) {
    // The forging relies on a first page of 4096 bytes whose only row ends at the page's end. The
    // assertions stop it on a layout it does not expect, before anything is written back.
    std::string bytes = readFile(path);
    const std::size_t pageEnd = 4096;
    ASSERT_GE(bytes.size(), pageEnd);
    const auto at = [&](std::size_t offset) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[offset]) << 8 |
                                        static_cast<unsigned char>(bytes[offset + 1]));
    };
    // The first page's header follows the file's 100: its number of rows at 103, where its rows
    // start at 105, and the place of its first row at 108.
    ASSERT_EQ(bytes[103], '\0');
    ASSERT_EQ(bytes[104], '\1') << "one row";
    const std::size_t cell = at(108);
    // Its length (two bytes, as it holds more than 127) and its row number (one byte).
    ASSERT_TRUE(static_cast<unsigned char>(bytes[cell]) >= 0x80 && bytes[cell + 2] == '\1');
    // The row's data begins with the length of its header, which counts its own byte; the column
    // types are therefore the header - 1 bytes that follow.
    const std::size_t header = static_cast<unsigned char>(bytes[cell + 3]);
    const std::string types = retype(bytes.substr(cell + 4, header - 1));
    // At most 126 bytes of types plus the length byte make 127, the largest number that SQLite's
    // variable-length format holds in one byte.
    ASSERT_LT(types.size(), 127u);
    // Nine 0xff bytes are the longest such number: eight give 7 bits each and the last gives 8, so
    // 64 bits, all ones. After it come row number 1, the new header and the old column values
    // unchanged.
    std::string forged = std::string(9, '\xff') + '\1' + static_cast<char>(types.size() + 1) + types +
                         bytes.substr(cell + 3 + header, pageEnd - cell - 3 - header);
    // The new row must still end at the page's end, so a longer one starts earlier. With one type
    // byte added and a length of nine bytes instead of two, it starts 8 bytes before the old one.
    const std::size_t start = pageEnd - forged.size();
    bytes.replace(start, forged.size(), forged);
    // Both places must name the new start, high byte first: the page header's start of the rows
    // and the pointer to this row. With the old pointer SQLite would begin reading inside the
    // forged row.
    for (const std::size_t offset : {std::size_t{105}, std::size_t{108}}) {
        bytes[offset] = static_cast<char>(start >> 8);
        bytes[offset + 1] = static_cast<char>(start & 0xff);
    }
    writeFile(path, bytes);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // Preparing the statement makes SQLite load the schema, so the forged row is met here. This
    // proves that the file gives the intended error code and not some other sign of damage.
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &statement, nullptr),
              expected);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// A table whose schema row is too long for its page alone.
void makeLongSchemaRow(const fs::path& path) {
    // The 600 letters push the row past 127 bytes, so its length takes the two bytes that
    // forgeTheSchemaRow asserts. The user_version is the one that a case below calls this layout's
    // number.
    const std::string sql = "CREATE TABLE t(x, \"" + std::string(600, 'a') + "\"); PRAGMA user_version = 1;";
    makeDatabase(path, sql.c_str());
}

class NotificationStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* data = std::getenv("XDG_DATA_HOME");
        ASSERT_TRUE(data != nullptr && *data != '\0') << "run through tests/support/with-private-session.sh";
        // A new folder for each test keeps files left by one from being seen by the next, as a
        // ".damaged" file would be.
        std::string scratch = std::string(data) + "/store-XXXXXX";
        ASSERT_NE(g_mkdtemp(scratch.data()), nullptr);
        folder_ = fs::path(scratch) / "halvio"; // absent: the store makes it
        path_ = folder_ / "notifications.db";
    }

    fs::path folder_;
    fs::path path_;
};

TEST_F(NotificationStoreTest, DefaultLocationIsInTheUserDataFolder) {
    EXPECT_EQ(NotificationStore::defaultPath(),
              (fs::path(std::getenv("XDG_DATA_HOME")) / "halvio" / "notifications.db").string());
}

TEST_F(NotificationStoreTest, AddReplacesInPlaceAndRemoveTakesAList) {
    // The steps run in order on one store, so each expected list is the state left by all the
    // steps so far; moving or dropping one changes those after it.
    struct Step {
        const char* name;
        std::function<bool(NotificationStore&)> change;
        std::vector<std::string> identifiers;
        std::vector<std::string> titles;
    };
    const std::vector<Step> steps = {
        {"first adds",
         [](NotificationStore& s) { return s.add(request("a", "A1"), addedAt); },
         {"a"},
         {"A1"}},
        {"second",
         [](NotificationStore& s) { return s.add(request("b", "B1"), addedAt); },
         {"a", "b"},
         {"A1", "B1"}},
        {"third",
         [](NotificationStore& s) { return s.add(request("c", "C1"), addedAt); },
         {"a", "b", "c"},
         {"A1", "B1", "C1"}},
        {"same identifier replaces in its place",
         [](NotificationStore& s) { return s.add(request("a", "A2", TimeIntervalTrigger{5s}), addedAt); },
         {"a", "b", "c"},
         {"A2", "B1", "C1"}},
        {"remove a list with unknown identifiers",
         [](NotificationStore& s) {
             // Both the unknown identifier and the repeated "b" have nothing to remove, and the
             // call must still succeed.
             return s.remove({"b", "unknown", "c", "b"});
         },
         {"a"},
         {"A2"}},
        {"empty list", [](NotificationStore& s) { return s.remove({}); }, {"a"}, {"A2"}},
        {"added again after removal goes last",
         [](NotificationStore& s) { return s.add(request("b", "B2"), addedAt); },
         {"a", "b"},
         {"A2", "B2"}},
    };

    NotificationStore store(path_.string());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // Stops the whole test on failure, since the later steps would start from a wrong state.
        ASSERT_TRUE(step.change(store));
        // A second connection, as the agent has, sees the same.
        NotificationStore other(path_.string());
        for (auto* s : {&store, &other}) {
            const auto pending = s->pending();
            EXPECT_EQ(identifiers(pending), step.identifiers);
            std::vector<std::string> titles;
            for (const auto& p : pending)
                titles.push_back(p.request.content.title);
            EXPECT_EQ(titles, step.titles);
        }
    }
}

TEST_F(NotificationStoreTest, EveryFieldRoundTrips) {
    // The s suffix keeps all 10 characters of the text with a NUL in it; without it the string
    // would end after "NUL". The identifier with quotes and SQL in it must come back as plain
    // data, and the interval of -1 ms fires just before it was added.
    const std::vector<NotificationRequest> requests = {
        {"calendar",
         {"Good morning", "Tuesday", "3 jobs today", true, "morning-summary"},
         CalendarTrigger{2026, 3, 3, 7, 30}},
        {"interval", {"Call back", "", "", false, ""}, TimeIntervalTrigger{std::chrono::milliseconds{90500}}},
        {"unicode ☕",
         {"Grüße 😀", "𝔘𝔫𝔦", "línea\nnueva\ttab", true, "thread/ü"},
         CalendarTrigger{2028, 2, 29, 23, 59}},
        {"'); DROP TABLE pending_requests; --",
         {"%s %n ?1 :name", "\"q\"", "NUL\0inside"s, true, "'"},
         TimeIntervalTrigger{std::chrono::milliseconds{-1}}},
        {"far", {"t", "s", "b", true, "x"}, TimeIntervalTrigger{std::chrono::milliseconds::max()}},
        // Stored as given; whether it can ever fire is the agent's question.
        {"impossible", {"t", "s", "b", true, "x"}, CalendarTrigger{2026, 4, 31, 24, 60}},
    };
    {
        NotificationStore store(path_.string());
        for (const auto& r : requests)
            ASSERT_TRUE(store.add(r, addedAt)) << r.identifier;
    }

    // The first store is closed by now, so what is compared was read from disk. Requests are
    // matched by index, which also checks that they come back in the order added.
    NotificationStore reopened(path_.string());
    const auto pending = reopened.pending();
    ASSERT_EQ(pending.size(), requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(requests[i].identifier);
        EXPECT_EQ(pending[i].request, requests[i]);
        if (const auto* interval = std::get_if<TimeIntervalTrigger>(&requests[i].trigger)) {
            ASSERT_TRUE(pending[i].firesAt);
            // Adding the largest interval to addedAt would overflow, so the exact sum is asked
            // only below about 100 years. For the "far" request it is enough that the instant lies
            // more than 200 years ahead and has not wrapped into the past.
            if (interval->interval < std::chrono::hours{24 * 365 * 100})
                EXPECT_EQ(*pending[i].firesAt, addedAt + interval->interval);
            else
                EXPECT_GT(*pending[i].firesAt, addedAt + std::chrono::hours{24 * 365 * 200});
        } else {
            EXPECT_FALSE(pending[i].firesAt);
        }
    }
}

// A version stands for one written state of a request, not for its identifier. The agent can so
// take out what it has read without losing a replacement that the program wrote in the meantime.
TEST_F(NotificationStoreTest, VersionNamesOnlyTheRequestAsItWasRead) {
    NotificationStore app(path_.string());
    NotificationStore agent(path_.string());
    ASSERT_TRUE(app.add(request("a", "old"), addedAt));
    ASSERT_TRUE(app.add(request("b", "kept"), addedAt));
    const auto read = agent.pending();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(agent.holds(read[0].version));

    // The program replaces "a" and removes "b" after the agent read them.
    ASSERT_TRUE(app.add(request("a", "new"), addedAt));
    ASSERT_TRUE(app.remove({"b"}));
    EXPECT_FALSE(agent.holds(read[0].version)) << "the old version of a replaced request";
    EXPECT_FALSE(agent.holds(read[1].version)) << "a removed request";
    EXPECT_TRUE(agent.takeOut(read[0].version)) << "nothing to take out is no failure";

    const auto again = agent.pending();
    ASSERT_EQ(again.size(), 1u) << "taking out the old version leaves the new one";
    EXPECT_EQ(again[0].request.content.title, "new");
    // The identifier and its place stay the same after a replacement; only the version tells the
    // two states apart.
    EXPECT_NE(again[0].version, read[0].version);
    EXPECT_TRUE(agent.holds(again[0].version));
    EXPECT_TRUE(agent.takeOut(again[0].version));
    EXPECT_FALSE(agent.holds(again[0].version));
    EXPECT_TRUE(app.pending().empty());
}

TEST_F(NotificationStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int perProcess = 150;
    // Created first, so both writers start on an existing store.
    ASSERT_TRUE(NotificationStore(path_.string()).add(request("shared", "parent"), addedAt));
    // The pipe serves as a starting gate: nothing is written to it, and a child's read returns
    // when the last write end is closed.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> writers;
    for (const char* name : {"one", "two"}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A child that kept its own write end open would wait for itself, as the read ends
            // only when no process holds one.
            close(go[1]);
            char start = 0;
            (void)!read(go[0], &start, 1);
            // Opened after the fork, because an SQLite connection must not be carried from one
            // process into another. The parent's store above was a temporary, already closed.
            NotificationStore store(path_.string());
            bool ok = true;
            for (int i = 0; i < perProcess; ++i) {
                const std::string id = std::string(name) + "-" + std::to_string(i);
                // The call stands before "&& ok", so it still runs after an earlier failure and
                // the remaining writes are made all the same.
                ok = store.add(request(id, id), addedAt) && ok;
                ok = store.add(request("shared", name), addedAt) && ok;
                if (i % 3 == 0)
                    ok = store.remove({id}) && ok;
            }
            // _exit leaves at once, so the child runs neither the rest of the test nor the
            // parent's exit handlers. The exit status carries its result back.
            _exit(ok ? 0 : 1);
        }
        writers.push_back(pid);
    }
    close(go[0]);
    close(go[1]); // both start now
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer saw a failed transaction";
    }

    // Each writer removes its 50 requests whose number divides by 3 and leaves 100, so 201 are
    // expected with the shared one. Both writers replace that one 150 times, and its place at the
    // front must hold.
    std::set<std::string> expected = {"shared"};
    for (const char* name : {"one", "two"})
        for (int i = 0; i < perProcess; ++i)
            if (i % 3 != 0)
                expected.insert(std::string(name) + "-" + std::to_string(i));
    const auto pending = NotificationStore(path_.string()).pending();
    const auto listed = identifiers(pending);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
    EXPECT_EQ(listed.size(), expected.size()) << "an identifier is listed twice";
    EXPECT_EQ(listed.front(), "shared") << "replacing keeps the place";
}

TEST_F(NotificationStoreTest, DamagedOrUnreadableFileIsMovedAsideAndAFreshOneStarted) {
    struct Case {
        const char* name;
        // Gets only the path: the case makes the file, or a folder in its place, from nothing.
        std::function<void(const fs::path&)> damage;
    };
    const std::vector<Case> cases = {
        {"not a database",
         [](const fs::path& p) {
             // The text is split after \x7f because a hex escape takes in every hex digit that
             // follows, and the E would count as one.
             writeFile(p, "\x7f"
                          "ELF\x02\x01 garbage"s +
                              std::string(5000, 'x'));
         }},
        {"garbage with its journal files",
         [](const fs::path& p) {
             writeFile(p, std::string(8192, '\xab'));
             // These carry the names that SQLite gives to the journal files of any database at
             // this path, so left in place they would lie beside the fresh file.
             writeFile(p.string() + "-wal", std::string(4096, '\xcd'));
             writeFile(p.string() + "-shm", std::string(32768, '\0'));
         }},
        {"truncated",
         [](const fs::path& p) {
             makeDatabase(p, "CREATE TABLE t(x); INSERT INTO t VALUES (randomblob(100000));");
             // The random bytes need many pages; 6000 bytes keep the first one of 4096 and cut
             // through the second.
             fs::resize_file(p, 6000);
         }},
        {"a folder", [](const fs::path& p) { writeFile(p / "inside", "mine"); }},
        {"another program's database",
         [](const fs::path& p) { makeDatabase(p, "CREATE TABLE pending_requests(identifier TEXT);"); }},
        {"a newer layout",
         [](const fs::path& p) { makeDatabase(p, "CREATE TABLE x(y); PRAGMA user_version = 7;"); }},
        {"a file format this SQLite does not read",
         [](const fs::path& p) {
             makeDatabase(p, "CREATE TABLE t(x);");
             // The last byte of the schema format number, which only goes up to 4.
             std::fstream file(p, std::ios::in | std::ios::out | std::ios::binary);
             // The number is stored high byte first, so changing its last byte to 0x63 makes the
             // file claim format 99.
             file.seekp(47);
             file.put('\x63');
         }},
        {"a row read as out of memory",
         [](const fs::path& p) {
             makeLongSchemaRow(p);
             // One more column than the row has: SQLite looks for it on further pages, whose count
             // wraps round to none.
             forgeTheSchemaRow(
                 p, [](std::string types) { return types + '\0'; }, SQLITE_NOMEM);
         }},
        {"a row read as too big",
         [](const fs::path& p) {
             makeLongSchemaRow(p);
             // The table's first page, a one-byte number, becomes a text of 2^31 - 7 bytes.
             forgeTheSchemaRow(
                 p,
                 [](std::string types) {
                     EXPECT_EQ(types[3], '\1');
                     // These five bytes hold 7 bits each and give 2^32 - 1. An odd type N from 13
                     // up means a text of (N - 13) / 2 bytes, here 2147483641.
                     return types.replace(3, 1, "\x8f\xff\xff\xff\x7f");
                 },
                 SQLITE_TOOBIG);
         }},
        {"this layout's number on other tables",
         [](const fs::path& p) {
             makeDatabase(p, "CREATE TABLE pending_requests(identifier TEXT); PRAGMA user_version = 1;");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder_ / c.name / "notifications.db";
        const fs::path aside = path.string() + ".damaged";
        c.damage(path);
        const bool wasFolder = fs::is_directory(path);
        // Taken before any store sees the path, since afterwards the file there is the fresh one.
        // A folder cannot be read this way and is checked by the file inside it.
        const std::string before = wasFolder ? "" : readFile(path);

        NotificationStore store(path.string());
        EXPECT_TRUE(store.pending().empty());
        ASSERT_TRUE(store.add(request("fresh", "F"), addedAt));

        EXPECT_EQ(identifiers(NotificationStore(path.string()).pending()), std::vector<std::string>{"fresh"});
        if (wasFolder)
            EXPECT_EQ(readFile(aside / "inside"), "mine");
        else
            EXPECT_TRUE(readFile(aside) == before) << "the damaged file is kept as it was found";
        EXPECT_EQ(permissions(path), 0600u);
    }
}

TEST_F(NotificationStoreTest, DamageFoundWhileOpenIsRecovered) {
    NotificationStore store(path_.string());
    ASSERT_TRUE(store.add(request("old", "O"), addedAt));
    // Another connection folds the journal into the file, so the open one reads the file again…
    makeDatabase(path_, "PRAGMA wal_checkpoint(TRUNCATE);");
    // …which is then damaged in place.
    writeFile(path_, std::string(16384, '\x5a'));

    // The add itself has to notice the damage, start a new file and still succeed. None of the old
    // file can be read, so "old" is gone.
    ASSERT_TRUE(store.add(request("new", "N"), addedAt));
    EXPECT_EQ(identifiers(store.pending()), std::vector<std::string>{"new"});
    EXPECT_TRUE(readFile(path_.string() + ".damaged") == std::string(16384, '\x5a'));
}

TEST_F(NotificationStoreTest, FileReplacedByAnotherProcessIsReopened) {
    NotificationStore agent(path_.string());
    ASSERT_TRUE(agent.add(request("old", "O"), addedAt));
    // The new file will also hold a single request when this version is tried on it. If versions
    // simply counted from 1 in each file, the old one would match "new".
    const std::int64_t oldVersion = agent.pending().at(0).version;
    // What another process does when it finds the file damaged.
    fs::rename(path_, path_.string() + ".damaged");
    // The agent still has the renamed file open, so its connection alone would go on reading
    // "old"; it has to notice that the path now leads to another file.
    fs::remove(path_.string() + "-wal");
    fs::remove(path_.string() + "-shm");
    ASSERT_TRUE(NotificationStore(path_.string()).add(request("new", "N"), addedAt));

    EXPECT_EQ(identifiers(agent.pending()), std::vector<std::string>{"new"});
    // A version read from the old file names nothing in the new one.
    EXPECT_FALSE(agent.holds(oldVersion));
    ASSERT_TRUE(agent.takeOut(oldVersion));
    EXPECT_EQ(identifiers(agent.pending()), std::vector<std::string>{"new"});
    ASSERT_TRUE(agent.add(request("more", "M"), addedAt));
    EXPECT_EQ(identifiers(NotificationStore(path_.string()).pending()),
              (std::vector<std::string>{"new", "more"}));
}

TEST_F(NotificationStoreTest, TheLogIsFoldedIntoTheFileAsideNeverByTheCallingThread) {
    NotificationStore store(path_.string());
    ASSERT_TRUE(store.add(request("first", "F"), addedAt));
    const auto fileSize = fs::file_size(path_);
    // 600 adds must log more than 1000 pages, the point at which SQLite by default runs a
    // checkpoint on the thread that commits. An unchanged file size shows that this did not
    // happen.
    constexpr int count = 600;
    {
        // With checkpoints held off, only a checkpoint made by the calling thread could grow the file.
        const auto held = store.checkpointer().holdOff();
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(store.add(request("r" + std::to_string(i), "T"), addedAt)) << i;
        EXPECT_EQ(fs::file_size(path_), fileSize);
        EXPECT_GT(fs::file_size(path_.string() + "-wal"), 1000u * 4096u) << "a thousand pages were logged";
    }
    // The hold ended with the block above, so the checkpointer may work again. The copy made below
    // has no log beside it and must show all 601 requests by itself.
    store.checkpointer().settle();
    EXPECT_GE(store.checkpointer().checkpointsRun(), 1u);
    // The file alone, without its log, holds every change.
    const auto folded = folder_ / "folded.db";
    fs::copy_file(path_, folded);
    EXPECT_EQ(NotificationStore(folded.string()).pending().size(), count + 1u);
    // The log starts again from its beginning with the next change.
    ASSERT_TRUE(store.add(request("last", "L"), addedAt));
    const auto pending = NotificationStore(path_.string()).pending();
    ASSERT_EQ(pending.size(), count + 2u);
    EXPECT_EQ(pending.front().request.identifier, "first");
    EXPECT_EQ(pending.back().request.identifier, "last");
}

// A plain file where the folder should be cannot be made into one. The calls must then report
// failure or return nothing without throwing, and this file must stay as it is.
TEST_F(NotificationStoreTest, StoreThatCannotBeMadeFailsQuietly) {
    writeFile(folder_, "a file where the folder belongs");
    NotificationStore store((folder_ / "notifications.db").string());
    EXPECT_FALSE(store.add(request("a", "A"), addedAt));
    EXPECT_TRUE(store.pending().empty());
    EXPECT_FALSE(store.remove({"a"}));
    EXPECT_FALSE(store.holds(1));
    EXPECT_FALSE(store.takeOut(1));
    EXPECT_EQ(readFile(folder_), "a file where the folder belongs");
}

TEST_F(NotificationStoreTest, RequestTooLongForSQLiteFailsAndLeavesTheFileAlone) {
    NotificationStore store(path_.string());
    ASSERT_TRUE(store.add(request("kept", "K"), addedAt));
    // One byte over SQLite's length limit, which a damaged file can also make it report.
    EXPECT_FALSE(store.add(request("huge", std::string(1'000'000'001, 'x')), addedAt));
    EXPECT_FALSE(fs::exists(path_.string() + ".damaged")) << "taken for damage";
    EXPECT_EQ(identifiers(store.pending()), std::vector<std::string>{"kept"});
}

TEST_F(NotificationStoreTest, FilesArePrivate) {
    // The store stays open during the checks, because closing the last connection would remove the
    // -wal file. That file holds request texts too, so it must be as private as the database.
    NotificationStore store(path_.string());
    ASSERT_TRUE(store.add(request("a", "A"), addedAt));
    EXPECT_EQ(permissions(folder_), 0700u);
    EXPECT_EQ(permissions(path_), 0600u);
    EXPECT_EQ(permissions(path_.string() + "-wal"), 0600u);
}

} // namespace
} // namespace halvio::notifier
