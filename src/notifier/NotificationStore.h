#pragma once

#include "notifier/StoreCheckpointer.h"
#include "notifier/StoredRequest.h"

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct sqlite3;

namespace halvio::notifier {

// The pending requests shared by the program and the agent: an SQLite database (WAL, busy
// time-out) that both may write at the same time. Every change is one transaction. A damaged or
// unreadable file is moved aside as "<file>.damaged" and a fresh one started with every request
// that could still be read from it; a row that does not hold a request is left out of the list.
// Calls are quick local calls made on the main thread; failures answer false or an empty list,
// never throw.
class NotificationStore {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    // How long a writer waits for the other process's transaction.
    static constexpr std::chrono::milliseconds busyTimeout{5000};

    // $XDG_DATA_HOME/halvio/notifications.db
    static std::string defaultPath();

    explicit NotificationStore(std::string path);
    ~NotificationStore();
    NotificationStore(const NotificationStore&) = delete;
    NotificationStore& operator=(const NotificationStore&) = delete;

    // Replaces a pending request with the same identifier, keeping its place in the list.
    bool add(const NotificationRequest& request, TimePoint addedAt);
    // Unknown identifiers are ignored.
    bool remove(const std::vector<std::string>& identifiers);
    // In the order first added; empty when the database cannot be read.
    std::vector<StoredRequest> pending();
    // Whether this version is still pending: false when it was replaced or removed since it was
    // read, or the store failed.
    bool holds(std::int64_t version);
    // Takes this version out once it was delivered; a newer version of the identifier stays. False
    // only when the store failed.
    bool takeOut(std::int64_t version);

    const std::string& path() const { return path_; }
    // Folds the write-ahead log into the file aside, from a thousand pages on.
    StoreCheckpointer& checkpointer() { return checkpointer_; }

private:
    enum class Opened { Ready, Damaged, Failed };
    template <typename Work> bool withDatabase(Work work);
    // Opens the file, or opens it again when another process replaced it; damagedInUse moves the
    // file that was open aside first.
    bool ensureOpen(bool damagedInUse);
    // Replaces the damaged file that db_ has open (or that could not be opened) by a fresh one
    // holding what could be read from it. Called with the folder locked.
    bool replaceDamaged();
    Opened openFile();
    bool moveAside() const;
    void close();
    static int logGrew(void* self, sqlite3*, const char*, int pages);

    std::string path_;
    sqlite3* db_ = nullptr;
    // The file that db_ has open; another inode at the path means someone replaced it.
    dev_t device_ = 0;
    ino_t inode_ = 0;
    StoreCheckpointer checkpointer_;
};

} // namespace halvio::notifier
