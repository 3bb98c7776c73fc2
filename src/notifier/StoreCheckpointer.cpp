#include "notifier/StoreCheckpointer.h"

#include <glib.h>
#include <sqlite3.h>
#include <string_view>

namespace halvio::notifier {

namespace {

// A connection learns that the file keeps a write-ahead log only when it first reads it; a
// checkpoint before that does nothing.
bool inLogMode(sqlite3* db) {
    sqlite3_stmt* statement = nullptr;
    bool log = false;
    if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        log = mode != nullptr && std::string_view(mode) == "wal";
    }
    sqlite3_finalize(statement);
    return log;
}

} // namespace

StoreCheckpointer::StoreCheckpointer(std::string path) : path_(std::move(path)) {}

StoreCheckpointer::~StoreCheckpointer() {
    {
        std::lock_guard lock(state_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void StoreCheckpointer::request() {
    {
        std::lock_guard lock(state_);
        requested_ = true;
        if (!thread_.joinable())
            thread_ = std::thread(&StoreCheckpointer::run, this);
    }
    changed_.notify_all();
}

std::unique_lock<std::mutex> StoreCheckpointer::holdOff() {
    return std::unique_lock(file_);
}

void StoreCheckpointer::settle() {
    std::unique_lock lock(state_);
    changed_.wait(lock, [&] { return !requested_ && !running_; });
}

std::size_t StoreCheckpointer::checkpointsRun() {
    std::lock_guard lock(state_);
    return run_;
}

void StoreCheckpointer::run() {
    std::unique_lock lock(state_);
    for (;;) {
        changed_.wait(lock, [&] { return requested_ || stopping_; });
        if (stopping_)
            return;
        requested_ = false;
        running_ = true;
        lock.unlock();
        checkpoint();
        lock.lock();
        running_ = false;
        ++run_;
        changed_.notify_all();
    }
}

void StoreCheckpointer::checkpoint() {
    std::lock_guard hold(file_);
    sqlite3* db = nullptr;
    // Never creates the file: one that is gone has nothing to fold.
    if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK && inLogMode(db)) {
        // Only the passive checkpoint asked for, not a full one as the connection closes.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        const int status =
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        // Busy (another checkpoint) and damage are for the next one and for the store's own calls.
        if (status != SQLITE_OK && (status & 0xff) != SQLITE_BUSY)
            g_debug("Checkpoint of %s: %s", path_.c_str(), sqlite3_errstr(status));
    }
    sqlite3_close_v2(db);
}

} // namespace halvio::notifier
