#include "notifier/NotificationStore.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <glib.h>
#include <limits>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace halvio::notifier {

namespace {

constexpr std::int64_t schemaVersion = 1;

constexpr const char* createSchema = R"sql(
CREATE TABLE pending_requests (
    version INTEGER PRIMARY KEY AUTOINCREMENT,
    identifier TEXT NOT NULL UNIQUE,
    position INTEGER NOT NULL,
    title TEXT NOT NULL,
    subtitle TEXT NOT NULL,
    body TEXT NOT NULL,
    sound INTEGER NOT NULL,
    thread_identifier TEXT NOT NULL,
    trigger_kind TEXT NOT NULL CHECK (trigger_kind IN ('calendar', 'interval')),
    year INTEGER,
    month INTEGER,
    day INTEGER,
    hour INTEGER,
    minute INTEGER,
    interval_ms INTEGER,
    fire_at_ms INTEGER,
    CHECK (trigger_kind = 'interval' OR (year IS NOT NULL AND month IS NOT NULL AND day IS NOT NULL
                                         AND hour IS NOT NULL AND minute IS NOT NULL)),
    CHECK (trigger_kind = 'calendar' OR (interval_ms IS NOT NULL AND fire_at_ms IS NOT NULL))
);
-- Versions start at a random place, so that a version read from a file that was replaced since
-- never names a request in the new one.
INSERT INTO sqlite_sequence (name, seq) VALUES ('pending_requests', abs(random() % 4611686018427387904));
PRAGMA user_version = 1;
)sql";

// The requests' columns as decode() reads them, followed by `rest`.
std::string selectRequests(std::string_view rest) {
    std::string sql =
        "SELECT version, identifier, title, subtitle, body, sound, thread_identifier, trigger_kind, "
        "year, month, day, hour, minute, interval_ms, fire_at_ms, position FROM pending_requests ";
    sql += rest;
    return sql;
}

// Memory that is really short fails on an empty database too.
bool memoryIsShort() {
    sqlite3* probe = nullptr;
    const bool works = sqlite3_open_v2(":memory:", &probe, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                       sqlite3_exec(probe, "CREATE TABLE probe(x); SELECT count(*) FROM probe", nullptr,
                                    nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(probe);
    return !works;
}

bool isDamage(int status) {
    const int primary = status & 0xff;
    // SQLite reports some damaged rows as out of memory: for a row that claims to be 4 GB long,
    // its count of the row's further pages wraps round to none. SQLite writes no value longer than
    // its length limit, so a file that claims one is damaged, though SQLite calls it "too big".
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_TOOBIG ||
           (primary == SQLITE_NOMEM && !memoryIsShort());
}

bool succeeded(int status) {
    return status == SQLITE_OK || status == SQLITE_DONE;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql)
        : status_(sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr)) {}
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, std::string_view text) {
        keep(sqlite3_bind_text64(statement_, index, text.empty() ? "" : text.data(), text.size(),
                                 SQLITE_TRANSIENT, SQLITE_UTF8));
        return *this;
    }
    Statement& bind(int index, std::int64_t value) {
        keep(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    Statement& bind(int index, std::optional<std::int64_t> value) {
        if (value)
            return bind(index, *value);
        keep(sqlite3_bind_null(statement_, index));
        return *this;
    }

    // SQLITE_ROW, SQLITE_DONE or the first failure.
    int step() { return status_ == SQLITE_OK ? sqlite3_step(statement_) : status_; }
    // Ready to run again with new bindings.
    void reset() { sqlite3_reset(statement_); }

    std::string text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    bool isInteger(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_INTEGER; }

private:
    void keep(int status) {
        // A value of ours too long to bind is the caller's fault, not the file's.
        if (status_ == SQLITE_OK)
            status_ = status == SQLITE_TOOBIG ? SQLITE_ERROR : status;
    }

    sqlite3_stmt* statement_ = nullptr;
    int status_;
};

// BEGIN IMMEDIATE takes the write lock up front, so the busy time-out covers the whole
// transaction instead of failing when a read would have to become a write.
class Transaction {
public:
    explicit Transaction(sqlite3* db)
        : db_(db), status_(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr)) {}
    ~Transaction() {
        if (status_ == SQLITE_OK && !committed_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    int began() const { return status_; }
    int commit() {
        const int status = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        committed_ = status == SQLITE_OK;
        return status;
    }

private:
    sqlite3* db_;
    int status_;
    bool committed_ = false;
};

std::int64_t millisecondsSinceEpoch(std::chrono::system_clock::time_point instant) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
}

std::chrono::system_clock::time_point instantFromMilliseconds(std::int64_t milliseconds) {
    // The clock counts nanoseconds: an instant beyond its range is kept at its end.
    using Clock = std::chrono::system_clock;
    constexpr auto lowest =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration::min()).count();
    constexpr auto highest =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::duration::max()).count();
    const auto clamped = std::clamp(milliseconds, lowest + 1, highest - 1);
    return Clock::time_point{std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds{clamped})};
}

std::int64_t saturatedSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// position: the place in the list; none puts it last. fireAt: for time-interval triggers.
int insertRow(sqlite3* db, const NotificationRequest& request, std::optional<std::int64_t> position,
              std::optional<std::int64_t> fireAt, bool keepExisting) {
    const char* insert =
        "INSERT INTO pending_requests (identifier, position, title, subtitle, body, sound, "
        "thread_identifier, "
        "trigger_kind, year, month, day, hour, minute, interval_ms, fire_at_ms) VALUES (?1, "
        "COALESCE(?2, (SELECT IFNULL(MAX(position), 0) + 1 FROM pending_requests)), ?3, ?4, ?5, ?6, ?7, ?8, "
        "?9, ?10, ?11, ?12, ?13, ?14, ?15)";
    const char* insertUnlessPresent =
        "INSERT INTO pending_requests (identifier, position, title, subtitle, body, sound, "
        "thread_identifier, "
        "trigger_kind, year, month, day, hour, minute, interval_ms, fire_at_ms) VALUES (?1, "
        "COALESCE(?2, (SELECT IFNULL(MAX(position), 0) + 1 FROM pending_requests)), ?3, ?4, ?5, ?6, ?7, ?8, "
        "?9, ?10, ?11, ?12, ?13, ?14, ?15) ON CONFLICT (identifier) DO NOTHING";
    Statement statement(db, keepExisting ? insertUnlessPresent : insert);
    const auto& content = request.content;
    statement.bind(1, request.identifier)
        .bind(2, position)
        .bind(3, content.title)
        .bind(4, content.subtitle)
        .bind(5, content.body)
        .bind(6, std::int64_t{content.sound ? 1 : 0})
        .bind(7, content.threadIdentifier);
    if (const auto* calendar = std::get_if<CalendarTrigger>(&request.trigger)) {
        statement.bind(8, "calendar")
            .bind(9, std::int64_t{calendar->year})
            .bind(10, std::int64_t{calendar->month})
            .bind(11, std::int64_t{calendar->day})
            .bind(12, std::int64_t{calendar->hour})
            .bind(13, std::int64_t{calendar->minute})
            .bind(14, std::optional<std::int64_t>{})
            .bind(15, std::optional<std::int64_t>{});
    } else {
        const auto& interval = std::get<TimeIntervalTrigger>(request.trigger);
        const std::optional<std::int64_t> none;
        statement.bind(8, "interval")
            .bind(9, none)
            .bind(10, none)
            .bind(11, none)
            .bind(12, none)
            .bind(13, none)
            .bind(14, std::int64_t{interval.interval.count()})
            .bind(15, fireAt.value_or(0));
    }
    return statement.step();
}

// A row of selectRequests(), or none when its trigger cannot be read: such a row was not written
// by this store, and guessing its time could show it at a wrong one.
std::optional<StoredRequest> decode(const Statement& row) {
    StoredRequest stored;
    stored.version = row.integer(0);
    auto& request = stored.request;
    request.identifier = row.text(1);
    request.content.title = row.text(2);
    request.content.subtitle = row.text(3);
    request.content.body = row.text(4);
    request.content.sound = row.integer(5) != 0;
    request.content.threadIdentifier = row.text(6);
    const auto integers = [&](std::initializer_list<int> columns) {
        return std::all_of(columns.begin(), columns.end(), [&](int column) { return row.isInteger(column); });
    };
    const std::string kind = row.text(7);
    if (kind == "calendar") {
        if (!integers({8, 9, 10, 11, 12}))
            return std::nullopt;
        std::array<int, 5> fields{};
        for (int i = 0; i < 5; ++i) {
            const std::int64_t value = row.integer(8 + i);
            if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
                return std::nullopt;
            fields[static_cast<std::size_t>(i)] = static_cast<int>(value);
        }
        request.trigger = CalendarTrigger{fields[0], fields[1], fields[2], fields[3], fields[4]};
    } else if (kind == "interval") {
        if (!integers({13, 14}))
            return std::nullopt;
        request.trigger = TimeIntervalTrigger{std::chrono::milliseconds{row.integer(13)}};
        stored.firesAt = instantFromMilliseconds(row.integer(14));
    } else {
        return std::nullopt;
    }
    return stored;
}

int readInteger(sqlite3* db, const char* sql, std::int64_t& value) {
    Statement statement(db, sql);
    const int status = statement.step();
    if (status == SQLITE_ROW)
        value = statement.integer(0);
    return status == SQLITE_ROW ? SQLITE_OK : status;
}

// The tables, indexes and triggers of a database as SQLite keeps them, in one text.
int readLayout(sqlite3* db, std::string& layout) {
    Statement objects(db, "SELECT type, name, sql FROM sqlite_schema ORDER BY type, name");
    int status = SQLITE_ROW;
    layout.clear();
    while ((status = objects.step()) == SQLITE_ROW)
        layout += objects.text(0) + " " + objects.text(1) + " " + objects.text(2) + ";";
    return status == SQLITE_DONE ? SQLITE_OK : status;
}

// The layout createSchema makes.
const std::string& schemaLayout() {
    static const std::string layout = [] {
        std::string made;
        sqlite3* db = nullptr;
        if (sqlite3_open(":memory:", &db) == SQLITE_OK &&
            sqlite3_exec(db, createSchema, nullptr, nullptr, nullptr) == SQLITE_OK)
            readLayout(db, made);
        sqlite3_close(db);
        return made;
    }();
    return layout;
}

// A request read from a damaged file, with what it needs to go into a fresh one as it was.
struct Rescued {
    StoredRequest stored;
    std::int64_t position = 0;
    std::optional<std::int64_t> fireAt;
};

// Every request of a damaged file that can still be read. A walk through the table stops at the
// first damaged page it meets: walking from both ends, and fetching one by one the rows that the
// identifier index lists, reaches every row that is not on a damaged page.
std::vector<Rescued> rescue(sqlite3* db) {
    // Otherwise SQLite reads nothing from a file shorter than its header says; nothing is written.
    sqlite3_exec(db, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
    std::int64_t version = 0;
    if (readInteger(db, "PRAGMA user_version", version) != SQLITE_OK || version != schemaVersion)
        return {};
    std::map<std::int64_t, Rescued> found;
    const auto collect = [&](Statement& rows) {
        while (rows.step() == SQLITE_ROW) {
            auto stored = decode(rows);
            if (!stored)
                continue;
            Rescued rescued{std::move(*stored), rows.integer(15), std::nullopt};
            if (rescued.stored.firesAt)
                rescued.fireAt = rows.integer(14);
            found.emplace(rescued.stored.version, std::move(rescued));
        }
    };
    for (const char* order : {"ORDER BY version", "ORDER BY version DESC"}) {
        Statement walk(db, selectRequests(order).c_str());
        collect(walk);
    }
    std::vector<std::int64_t> listed;
    {
        Statement index(db, "SELECT version FROM pending_requests ORDER BY identifier");
        while (index.step() == SQLITE_ROW)
            listed.push_back(index.integer(0));
    }
    const std::string selectOne = selectRequests("WHERE version = ?1");
    for (const std::int64_t missing : listed) {
        if (found.contains(missing))
            continue;
        Statement one(db, selectOne.c_str());
        one.bind(1, missing);
        collect(one);
    }
    std::vector<Rescued> result;
    for (auto& entry : found)
        result.push_back(std::move(entry.second));
    std::stable_sort(result.begin(), result.end(),
                     [](const Rescued& a, const Rescued& b) { return a.position < b.position; });
    return result;
}

// Held while a process opens or replaces the file, so that two processes that both find it
// damaged do not move aside the fresh file the other one just made.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

struct GFreeString {
    void operator()(gchar* text) const { g_free(text); }
};
using OwnedString = std::unique_ptr<gchar, GFreeString>;

} // namespace

std::string NotificationStore::defaultPath() {
    OwnedString path(g_build_filename(g_get_user_data_dir(), "halvio", "notifications.db", nullptr));
    return path.get();
}

NotificationStore::NotificationStore(std::string path) : path_(std::move(path)), checkpointer_(path_) {}

NotificationStore::~NotificationStore() {
    const auto held = checkpointer_.holdOff();
    close();
}

int NotificationStore::logGrew(void* self, sqlite3*, const char*, int pages) {
    // SQLite's own threshold for checkpointing.
    if (pages >= 1000)
        static_cast<NotificationStore*>(self)->checkpointer_.request();
    return SQLITE_OK;
}

void NotificationStore::close() {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    device_ = 0;
    inode_ = 0;
}

template <typename Work> bool NotificationStore::withDatabase(Work work) {
    bool damaged = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ensureOpen(damaged))
            return false;
        const int status = work(db_);
        if (succeeded(status))
            return true;
        if (!isDamage(status))
            return false;
        damaged = true;
    }
    return false;
}

bool NotificationStore::ensureOpen(bool damagedInUse) {
    if (db_ != nullptr && !damagedInUse) {
        // Another process may have moved a damaged file aside and started a fresh one.
        struct stat info {};
        if (::stat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_)
            return true;
    }

    OwnedString folder(g_path_get_dirname(path_.c_str()));
    if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
        close();
        return false;
    }
    FolderLock lock(folder.get());
    const auto held = checkpointer_.holdOff();
    if (damagedInUse) {
        struct stat info {};
        const bool stillThere =
            ::stat(path_.c_str(), &info) == 0 && info.st_dev == device_ && info.st_ino == inode_;
        // Otherwise another process has replaced it already, with what it could read from it.
        if (stillThere)
            return replaceDamaged();
    }
    close();
    const Opened opened = openFile();
    if (opened == Opened::Damaged)
        return replaceDamaged();
    if (opened != Opened::Ready) {
        close();
        return false;
    }
    return true;
}

bool NotificationStore::replaceDamaged() {
    std::vector<Rescued> rescued;
    if (db_ != nullptr) {
        rescued = rescue(db_);
        // Closing would fold the journal into the damaged file; it is moved aside with it instead.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    close();
    if (!moveAside())
        return false;
    if (openFile() != Opened::Ready) {
        close();
        return false;
    }
    if (rescued.empty())
        return true;
    Transaction transaction(db_);
    int status = transaction.began();
    for (std::size_t i = 0; i < rescued.size() && status == SQLITE_OK; ++i) {
        const int inserted =
            insertRow(db_, rescued[i].stored.request, rescued[i].position, rescued[i].fireAt, true);
        status = inserted == SQLITE_DONE ? SQLITE_OK : inserted;
    }
    if (status == SQLITE_OK)
        status = transaction.commit();
    if (status == SQLITE_OK)
        g_message("%zu notification requests were read back from the damaged store", rescued.size());
    else
        g_warning("The requests read back from the damaged notification store could not be kept: %s",
                  sqlite3_errstr(status));
    // The fresh file serves either way; what could not be kept is still in the damaged copy.
    return true;
}

NotificationStore::Opened NotificationStore::openFile() {
    // Made here rather than by SQLite so that it is private from the start; SQLite gives its
    // -wal and -shm files the same permissions.
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EISDIR ? Opened::Damaged : Opened::Failed;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular)
        return Opened::Damaged;

    // While opening, a plain error is the file's own doing too ("unsupported file format", a schema
    // naming what this SQLite lacks): waiting would not make it readable.
    const auto verdict = [](int status) {
        return isDamage(status) || (status & 0xff) == SQLITE_ERROR ? Opened::Damaged : Opened::Failed;
    };
    if (const int status = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        status != SQLITE_OK)
        return verdict(status);
    device_ = info.st_dev;
    inode_ = info.st_ino;
    sqlite3_busy_timeout(db_, static_cast<int>(busyTimeout.count()));

    {
        // Not quick_check: it misses an index that disagrees with its table, through which a
        // change by identifier would replace or remove another request. The store is small.
        Statement check(db_, "PRAGMA integrity_check");
        const int status = check.step();
        if (status != SQLITE_ROW)
            return verdict(status);
        if (check.text(0) != "ok")
            return Opened::Damaged;
    }

    std::int64_t version = 0;
    if (const int status = readInteger(db_, "PRAGMA user_version", version); status != SQLITE_OK)
        return verdict(status);
    if (version == 0) {
        // Two processes may both find a new file: the second sees the first one's schema.
        Transaction transaction(db_);
        if (transaction.began() != SQLITE_OK)
            return verdict(transaction.began());
        std::int64_t objects = 0;
        if (const int status = readInteger(db_, "PRAGMA user_version", version); status != SQLITE_OK)
            return verdict(status);
        if (const int status = readInteger(db_, "SELECT count(*) FROM sqlite_schema", objects);
            status != SQLITE_OK)
            return verdict(status);
        if (version == 0) {
            // Tables without our version number belong to something else.
            if (objects != 0)
                return Opened::Damaged;
            if (const int status = sqlite3_exec(db_, createSchema, nullptr, nullptr, nullptr);
                status != SQLITE_OK)
                return verdict(status);
            version = schemaVersion;
        }
        if (const int status = transaction.commit(); status != SQLITE_OK)
            return verdict(status);
    }
    // A layout this program does not know cannot be read safely.
    if (version != schemaVersion)
        return Opened::Damaged;
    // Nor can its own version with tables changed since (a damaged schema, another program's
    // edit): every call on it would fail.
    std::string layout;
    if (const int status = readLayout(db_, layout); status != SQLITE_OK)
        return verdict(status);
    if (layout != schemaLayout())
        return Opened::Damaged;
    // Only now: a file found damaged is moved aside as it was found.
    Statement wal(db_, "PRAGMA journal_mode = WAL");
    if (const int status = wal.step(); status != SQLITE_ROW)
        return verdict(status);
    if (wal.text(0) != "wal")
        return Opened::Failed;
    // Changes are written on the main loop, one by one; a disk sync for each stalled it for up to
    // a fifth of a second under load. With a write-ahead log, syncing at checkpoints only still
    // keeps the file whole, and a killed process loses nothing; only a power cut may undo the
    // last few changes, which the next refresh makes again.
    if (sqlite3_exec(db_, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Opened::Failed;
    // Instead of SQLite's own checkpoints, which sync the disk on the committing thread.
    sqlite3_wal_hook(db_, &NotificationStore::logGrew, this);
    return Opened::Ready;
}

bool NotificationStore::moveAside() const {
    const std::string aside = path_ + ".damaged";
    if (::rename(path_.c_str(), aside.c_str()) != 0) {
        if (errno == ENOENT)
            return true;
        // An older damaged copy of another kind (a folder, a file) is in the way.
        ::remove(aside.c_str());
        if (::rename(path_.c_str(), aside.c_str()) != 0)
            return false;
    }
    g_message("The notification store was damaged; it was moved aside to %s", aside.c_str());
    // The journal files belong to the damaged file: left in place, SQLite would replay them into
    // the fresh one.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string journal = path_ + suffix;
        const std::string journalAside = aside + suffix;
        ::remove(journalAside.c_str());
        if (::rename(journal.c_str(), journalAside.c_str()) != 0 && errno != ENOENT)
            ::remove(journal.c_str());
    }
    return true;
}

bool NotificationStore::add(const NotificationRequest& request, TimePoint addedAt) {
    std::optional<std::int64_t> fireAt;
    if (const auto* interval = std::get_if<TimeIntervalTrigger>(&request.trigger))
        fireAt = saturatedSum(millisecondsSinceEpoch(addedAt), interval->interval.count());
    return withDatabase([&](sqlite3* db) {
        Transaction transaction(db);
        if (transaction.began() != SQLITE_OK)
            return transaction.began();
        std::optional<std::int64_t> position;
        {
            Statement current(db, "SELECT position FROM pending_requests WHERE identifier = ?1");
            current.bind(1, request.identifier);
            const int status = current.step();
            if (status == SQLITE_ROW)
                position = current.integer(0);
            else if (status != SQLITE_DONE)
                return status;
        }
        {
            // A new row, not an update: its new version tells the agent that what it read is gone.
            Statement replaced(db, "DELETE FROM pending_requests WHERE identifier = ?1");
            replaced.bind(1, request.identifier);
            if (const int status = replaced.step(); status != SQLITE_DONE)
                return status;
        }
        if (const int status = insertRow(db, request, position, fireAt, false); status != SQLITE_DONE)
            return status;
        return transaction.commit();
    });
}

bool NotificationStore::remove(const std::vector<std::string>& identifiers) {
    if (identifiers.empty())
        return true;
    return withDatabase([&](sqlite3* db) {
        Transaction transaction(db);
        if (transaction.began() != SQLITE_OK)
            return transaction.began();
        {
            Statement removal(db, "DELETE FROM pending_requests WHERE identifier = ?1");
            for (const auto& identifier : identifiers) {
                removal.bind(1, identifier);
                if (const int status = removal.step(); status != SQLITE_DONE)
                    return status;
                removal.reset();
            }
        }
        return transaction.commit();
    });
}

std::vector<StoredRequest> NotificationStore::pending() {
    std::vector<StoredRequest> requests;
    const bool read = withDatabase([&](sqlite3* db) {
        requests.clear();
        Statement select(db, selectRequests("ORDER BY position").c_str());
        int status = SQLITE_ROW;
        while ((status = select.step()) == SQLITE_ROW)
            if (auto stored = decode(select))
                requests.push_back(std::move(*stored));
        return status;
    });
    if (!read)
        requests.clear();
    return requests;
}

bool NotificationStore::holds(std::int64_t version) {
    bool held = false;
    const bool read = withDatabase([&](sqlite3* db) {
        Statement select(db, "SELECT 1 FROM pending_requests WHERE version = ?1");
        select.bind(1, version);
        const int status = select.step();
        held = status == SQLITE_ROW;
        return held ? SQLITE_OK : status;
    });
    return read && held;
}

bool NotificationStore::takeOut(std::int64_t version) {
    return withDatabase([&](sqlite3* db) {
        Statement removal(db, "DELETE FROM pending_requests WHERE version = ?1");
        removal.bind(1, version);
        return removal.step();
    });
}

} // namespace halvio::notifier
