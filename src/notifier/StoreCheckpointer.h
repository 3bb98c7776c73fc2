#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace halvio::notifier {

// Folds a database's write-ahead log back into the file on a thread of its own, on a connection of
// its own. A checkpoint syncs the disk twice; made by the connection that commits, as SQLite does
// by itself, it held the main loop for 20 ms and more. Passive: it never waits for, nor holds up,
// a reader or writer of either process. The thread starts with the first request.
class StoreCheckpointer {
public:
    explicit StoreCheckpointer(std::string path);
    // Waits for a checkpoint under way.
    ~StoreCheckpointer();
    StoreCheckpointer(const StoreCheckpointer&) = delete;
    StoreCheckpointer& operator=(const StoreCheckpointer&) = delete;

    // Requests made while a checkpoint runs are served by one more.
    void request();
    // No checkpoint touches the file while the lock is held: taken while the file is closed, moved
    // aside or replaced.
    std::unique_lock<std::mutex> holdOff();
    // Waits until every checkpoint requested so far has run.
    void settle();
    // Checkpoints that ran, whether or not they could fold everything.
    std::size_t checkpointsRun();

private:
    void run();
    void checkpoint();

    const std::string path_;
    std::mutex file_;
    std::mutex state_;
    std::condition_variable changed_;
    bool requested_ = false;
    bool running_ = false;
    bool stopping_ = false;
    std::size_t run_ = 0;
    std::thread thread_;
};

} // namespace halvio::notifier
