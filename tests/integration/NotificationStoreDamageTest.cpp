// A damaged store loses only what was damaged: the requests that can still be read from a damaged
// file go into the fresh one, and a row that holds no request does not hide the others.

#include "notifier/NotificationStore.h"
#include "support/Files.h"
#include "support/NotifierFixtures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <glib.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sqlite3.h>

namespace halvio::notifier {
namespace {

using halvio::testing::readFile;
using halvio::testing::writeFile;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fixed instant, midnight UTC on 2 March 2026, so that firing times can be compared exactly: an
// interval of 3 s must give 00:00:03 whenever the test runs.
const NotificationStore::TimePoint addedAt{std::chrono::sys_days{std::chrono::year{2026} / 3 / 2}};

// Pads to three digits, so 7 gives "007" and 60 gives "060"; below 1000, no request's text is then
// found inside another's. The min keeps the unsigned subtraction from wrapping for longer numbers.
std::string numbered(int i) {
    std::string digits = std::to_string(i);
    return std::string(3 - std::min<std::size_t>(3, digits.size()), '0') + digits;
}

// Big enough that a page holds about a dozen rows; identifier and title differ, so a title is
// found only on the table's pages and an identifier also on the index's.
NotificationRequest numberedRequest(int i) {
    NotificationContent content{"Title " + numbered(i) + "|", "Subtitle", std::string(220, 'b'), i % 2 == 0,
                                "thread"};
    // Every third request has an interval, starting with 0 s for the first; the others are
    // calendar ones whose minute wraps, so request 61 is set for 07:01.
    NotificationTrigger trigger = i % 3 == 0
                                      ? NotificationTrigger{TimeIntervalTrigger{std::chrono::seconds{i}}}
                                      : NotificationTrigger{CalendarTrigger{2026, 3, 3, 7, i % 60}};
    return {"id-" + numbered(i), std::move(content), trigger};
}

std::vector<std::string> identifiers(const std::vector<StoredRequest>& stored) {
    std::vector<std::string> result;
    for (const auto& s : stored)
        result.push_back(s.request.identifier);
    return result;
}

// SQLite's header holds the page size as a big-endian number in bytes 16 and 17: 0x10 0x00 gives
// 4096. As 65536 does not fit in two bytes, the format writes it as 1.
std::size_t pageSize(const std::string& bytes) {
    const auto high = static_cast<unsigned char>(bytes.at(16));
    const auto low = static_cast<unsigned char>(bytes.at(17));
    const std::size_t size = (high << 8) | low;
    return size == 1 ? 65536 : size;
}

// The pages on which `text` appears.
std::set<std::size_t> pagesWith(const std::string& bytes, const std::string& text) {
    std::set<std::size_t> pages;
    // A match counts for the page it starts on, numbered from zero: offset 9000 with pages of 4096
    // bytes is page 2. The set keeps a page once however many matches it has.
    for (auto at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1))
        pages.insert(at / pageSize(bytes));
    return pages;
}

// Keeps the length, so the other pages stay at their offsets. Spoiling page 0 would overwrite the
// header too, and a later pagesWith on the same bytes would divide by a wrong page size.
void spoilPage(std::string& bytes, std::size_t page) {
    const std::size_t size = pageSize(bytes);
    bytes.replace(page * size, size, std::string(size, '\x5a'));
}

// The identifier of each version in an intact file.
std::map<std::int64_t, std::string> versions(const fs::path& path) {
    // Errors are not reported here: after a failed open or prepare the statement is null,
    // sqlite3_step returns no row and the map stays empty, which makes the callers' counts fail.
    std::map<std::int64_t, std::string> result;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT version, identifier FROM pending_requests", -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW)
        result[sqlite3_column_int64(select, 0)] =
            reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
    sqlite3_finalize(select);
    sqlite3_close(db);
    return result;
}

// What a damaged file still holds: each version looked up on its own, untouched rows only.
std::set<std::string> readableIdentifiers(const fs::path& damaged,
                                          const std::map<std::int64_t, std::string>& known,
                                          const std::map<std::string, NotificationRequest>& originals) {
    // The lookups run on a copy, so that the damaged file stays byte for byte as the test wrote it
    // until the store meets it.
    const fs::path copy = damaged.string() + ".copy";
    fs::copy_file(damaged, copy, fs::copy_options::overwrite_existing);
    std::set<std::string> readable;
    sqlite3* db = nullptr;
    // With immutable=1 SQLite takes no locks and looks for no journal, so the lone copy can be
    // read without its -wal and -shm files. Case names become part of this path: a '?', '#' or '%'
    // in one would change the meaning of the URI.
    const std::string uri = "file:" + copy.string() + "?immutable=1";
    sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // Reads the pages that are left of a file shorter than its header says.
    sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    // A single scan would end at the first bad page. With a statement for each version, a bad page
    // fails only the lookups that have to pass through it.
    for (const auto& [version, identifier] : known) {
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(db, "SELECT identifier, title, body FROM pending_requests WHERE version = ?1", -1,
                           &select, nullptr);
        sqlite3_bind_int64(select, 1, version);
        if (sqlite3_step(select) == SQLITE_ROW) {
            const auto text = [&](int column) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
                return std::string(value ? value : "");
            };
            // Finding a row is not enough: its text must equal what was added, so a row whose
            // bytes were hit is not counted as readable. An identifier missing from originals
            // would make at() throw.
            const auto& original = originals.at(identifier).content;
            if (text(0) == identifier && text(1) == original.title && text(2) == original.body)
                readable.insert(identifier);
        }
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    fs::remove(copy);
    return readable;
}

class NotificationStoreDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* data = std::getenv("XDG_DATA_HOME");
        ASSERT_TRUE(data != nullptr && *data != '\0') << "run through tests/support/with-private-session.sh";
        std::string scratch = std::string(data) + "/damage-XXXXXX";
        // g_mkdtemp replaces the X's in the buffer itself, so scratch holds the real folder name
        // only after this call. A failed assertion in SetUp keeps the test body from running.
        ASSERT_NE(g_mkdtemp(scratch.data()), nullptr);
        folder_ = scratch;
    }

    fs::path folder_;
};

// Each case fills a store, damages the file's bytes, asks SQLite directly which rows survive, and
// then expects the store to return exactly those, in the order they were added.
TEST_F(NotificationStoreDamageTest, DamagedPagesLoseOnlyTheRequestsOnThem) {
    constexpr int count = 120;
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        // Found by the open store's next read, rather than when the file is opened.
        bool whileOpen;
        // False where the damage hits nothing but the index: the rows themselves are whole, so all
        // 120 are expected back.
        bool losesSome;
    };
    const auto spoilTablePageWith = [](int i) {
        return [i](std::string& bytes) {
            const auto pages = pagesWith(bytes, "Title " + numbered(i) + "|");
            // No page or several would mean that the layout is not what the case assumes. The
            // assertion returns from this lambda only, so the loop below has to check for the
            // failure itself.
            ASSERT_EQ(pages.size(), 1u);
            spoilPage(bytes, *pages.begin());
        };
    };
    // Half the file plus 100 bytes ends inside a page: with 4096-byte pages the cut falls 100 or
    // 2148 bytes into one, depending on whether the number of pages is even or odd.
    const std::vector<Case> cases = {
        {"cut short", [](std::string& bytes) { bytes.resize(bytes.size() / 2 + 100); }, false, true},
        {"one page of the table", spoilTablePageWith(60), false, true},
        {"two pages of the table",
         [&](std::string& bytes) {
             // Sixty requests lie between these two, far more than a page holds, so they are on
             // different pages. If they shared one, the second call would no longer find its title
             // and its assertion would fail.
             spoilTablePageWith(30)(bytes);
             spoilTablePageWith(90)(bytes);
         },
         false, true},
        {"the identifier index",
         [](std::string& bytes) {
             // The identifier is on a table page and on an index page. Taking away the page that
             // also has the title leaves the index page.
             auto pages = pagesWith(bytes, "id-060");
             for (const auto page : pagesWith(bytes, "Title 060|"))
                 pages.erase(page);
             ASSERT_EQ(pages.size(), 1u);
             spoilPage(bytes, *pages.begin());
         },
         false, false},
        {"cut short, found while open", [](std::string& bytes) { bytes.resize(bytes.size() / 2 + 100); },
         true, true},
        {"one page of the table, found while open", spoilTablePageWith(60), true, true},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder_ / c.name / "notifications.db";
        std::map<std::string, NotificationRequest> originals;
        std::vector<std::string> order;
        {
            // The store is closed at the end of this block, before the file is read as bytes;
            // changes still waiting in the -wal file would otherwise escape the damage.
            NotificationStore store(path.string());
            for (int i = 0; i < count; ++i) {
                const auto request = numberedRequest(i);
                ASSERT_TRUE(store.add(request, addedAt));
                originals.emplace(request.identifier, request);
                order.push_back(request.identifier);
            }
        }
        ASSERT_FALSE(fs::exists(path.string() + "-wal")) << "all of it in the file itself";
        const auto known = versions(path);
        ASSERT_EQ(known.size(), std::size_t{count});

        std::unique_ptr<NotificationStore> open;
        if (c.whileOpen) {
            open = std::make_unique<NotificationStore>(path.string());
            // Reads everything once before the damage, so this connection has already found the
            // file good and holds pages of it.
            ASSERT_EQ(open->pending().size(), std::size_t{count});
            // Another connection writes and folds the journal into the file, so that the open one
            // reads the file again rather than what it holds in memory.
            sqlite3* other = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
            // Setting sound to itself leaves the values as they were, so the originals still
            // describe the rows. The file's bytes are read only after this, with the log folded
            // in.
            EXPECT_EQ(
                sqlite3_exec(other,
                             "UPDATE pending_requests SET sound = sound; PRAGMA wal_checkpoint(TRUNCATE);",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
            sqlite3_close(other);
        }
        std::string bytes = readFile(path);
        c.damage(bytes);
        if (::testing::Test::HasFatalFailure())
            return;
        writeFile(path, bytes);

        // Has to come before the store reads the file, since recovery moves the damaged file aside
        // and puts another at this path.
        const auto readable = readableIdentifiers(path, known, originals);
        if (c.losesSome) {
            // Guards the case itself: if the damage hit no row, or all of them, comparing the
            // lists would prove little about partial recovery.
            EXPECT_GT(readable.size(), 0u);
            EXPECT_LT(readable.size(), std::size_t{count});
        } else {
            EXPECT_EQ(readable.size(), std::size_t{count});
        }
        std::vector<std::string> expected;
        for (const auto& identifier : order)
            if (readable.contains(identifier))
                expected.push_back(identifier);

        NotificationStore fresh(path.string());
        NotificationStore& store = c.whileOpen ? *open : fresh;
        const auto pending = store.pending();
        EXPECT_EQ(identifiers(pending), expected);
        for (const auto& stored : pending) {
            // Compares the whole request, including the subtitle, sound, thread and trigger that
            // readableIdentifiers does not look at.
            EXPECT_EQ(stored.request, originals.at(stored.request.identifier));
            if (const auto* interval = std::get_if<TimeIntervalTrigger>(&stored.request.trigger)) {
                // The instant must survive recovery as it was first reckoned, not start again from
                // the moment of recovery.
                EXPECT_EQ(stored.firesAt, addedAt + interval->interval);
            }
        }
        EXPECT_TRUE(readFile(path.string() + ".damaged") == bytes)
            << "the damaged file is kept as it was found";
        // Kept in the fresh file: another connection sees the same, and the store goes on.
        ASSERT_TRUE(store.add({"new", {"new", "", "", true, ""}, TimeIntervalTrigger{1s}}, addedAt));
        expected.push_back("new");
        EXPECT_EQ(identifiers(NotificationStore(path.string()).pending()), expected);
    }
}

TEST_F(NotificationStoreDamageTest, RowThatHoldsNoRequestIsLeftOutAndTheOthersKept) {
    struct Case {
        const char* name;
        const char* values; // trigger_kind, year, month, day, hour, minute, interval_ms, fire_at_ms
    };
    // SQLite reads NULL and a text such as 'third' as the number 0 when asked for an integer, so a
    // missing hour would pass for midnight unless the column's type is checked. Likewise
    // 99999999999 cut to 32 bits would become the year 1215752191.
    const std::vector<Case> cases = {
        {"calendar trigger without its hour", "'calendar', 2026, 3, 3, NULL, 0, NULL, NULL"},
        {"calendar trigger with a text for its day", "'calendar', 2026, 3, 'third', 7, 0, NULL, NULL"},
        {"calendar trigger beyond any year", "'calendar', 99999999999, 3, 3, 7, 0, NULL, NULL"},
        {"interval trigger whose instant is a text",
         "'interval', NULL, NULL, NULL, NULL, NULL, 1000, 'soon'"},
        {"interval trigger without its interval", "'interval', NULL, NULL, NULL, NULL, NULL, NULL, 1000"},
        {"unknown trigger", "'weekly', NULL, NULL, NULL, NULL, NULL, NULL, NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder_ / c.name / "notifications.db";
        ASSERT_TRUE(NotificationStore(path.string()).add(numberedRequest(1), addedAt));
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            const std::string insert =
                "PRAGMA ignore_check_constraints = ON; INSERT INTO pending_requests (identifier, position, "
                "title, "
                "subtitle, body, sound, thread_identifier, trigger_kind, year, month, day, hour, minute, "
                "interval_ms, fire_at_ms) VALUES ('damaged', 2, 'D', '', '', 1, '', " +
                std::string(c.values) + ");";
            EXPECT_EQ(sqlite3_exec(db, insert.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
            sqlite3_close(db);
        }
        // The check on opening finds some (a broken CHECK constraint) and moves the file aside with
        // the other rows; the others are found only when read.
        NotificationStore store(path.string());
        ASSERT_TRUE(store.add(numberedRequest(3), addedAt));
        EXPECT_EQ(identifiers(store.pending()), (std::vector<std::string>{"id-001", "id-003"}));
        // The program writing the identifier again puts a readable request in its place.
        ASSERT_TRUE(
            store.add({"damaged", {"D", "", "", true, ""}, CalendarTrigger{2026, 3, 3, 7, 0}}, addedAt));
        const auto pending = store.pending();
        // Only the presence of "damaged" is checked, not its place, which may differ: a row still
        // in the file is replaced where it stands, while after a move aside the request is a new
        // one.
        ASSERT_EQ(pending.size(), 3u);
        EXPECT_TRUE(std::any_of(pending.begin(), pending.end(), [](const StoredRequest& stored) {
            return stored.request.identifier == "damaged" && stored.request.content.title == "D";
        }));
    }
}

TEST(NotifierFromADamagedStore, AgentDeliversEveryRequestThatWasNotDamaged) {
    using namespace fixtures;
    ASSERT_NE(std::getenv("XDG_DATA_HOME"), nullptr) << "run through tests/support/with-private-session.sh";
    ASSERT_NE(bus(), nullptr);
    constexpr int count = 60;
    // The agent runs as a process of its own, so the requests go where it looks without being
    // told.
    const fs::path path = NotificationStore::defaultPath();
    std::map<std::string, NotificationRequest> originals;
    {
        NotificationStore store(path.string());
        for (int i = 0; i < count; ++i) {
            auto request = numberedRequest(i);
            request.trigger = TimeIntervalTrigger{0ms}; // all due
            // Added a minute ago with an interval of 0 ms, each request was due a minute ago,
            // before the agent starts.
            ASSERT_TRUE(store.add(request, std::chrono::system_clock::now() - 1min));
            originals.emplace(request.identifier, request);
        }
    }
    const auto known = versions(path);
    std::string bytes = readFile(path);
    const auto pages = pagesWith(bytes, "Title 030|");
    ASSERT_EQ(pages.size(), 1u);
    spoilPage(bytes, *pages.begin());
    writeFile(path, bytes);
    const auto readable = readableIdentifiers(path, known, originals);
    ASSERT_GT(readable.size(), 0u);
    ASSERT_LT(readable.size(), std::size_t{count});

    // The daemon is ready before the agent starts, so that the agent's first notifications have
    // somewhere to go.
    MockNotificationDaemon daemon;
    ASSERT_TRUE(daemon.ready());
    AgentProcess agent;
    ASSERT_TRUE(eventually([&] { return daemon.notifyCalls().size() >= readable.size(); }, 15s))
        << daemon.notifyCalls().size() << " of " << readable.size() << " shown";
    // The wait above ends as soon as enough calls have come; this pause gives surplus ones time to
    // arrive. The multisets then ignore order but show a request delivered twice.
    idle(500ms);
    std::multiset<std::string> shown;
    for (const auto& summary : daemon.summaries())
        shown.insert(summary);
    std::multiset<std::string> expected;
    for (const auto& identifier : readable)
        expected.insert(originals.at(identifier).content.title);
    EXPECT_EQ(shown, expected);
    // Delivered requests must have been taken out, and the lost ones must not linger as pending.
    EXPECT_EQ(pendingInStore(), 0u);
    EXPECT_TRUE(agent.owns(agentName)) << "the agent goes on";
}

} // namespace
} // namespace halvio::notifier
