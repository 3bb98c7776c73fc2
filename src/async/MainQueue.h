#pragma once

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <unordered_set>

namespace halvio::async {

// The main thread's run loop: everything of ours runs in work items it hands out, one at a time.
class MainQueue {
public:
    using TimerId = std::uint64_t;

    MainQueue() = default;
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;
    virtual ~MainQueue();

    // Runs `work` on a later turn, never inside the call.
    virtual void post(std::function<void()> work) = 0;
    // Runs `work` once, `delay` from now. The id is never 0.
    virtual TimerId schedule(std::chrono::nanoseconds delay, std::function<void()> work) = 0;
    // Unknown or already fired ids are ignored.
    virtual void cancel(TimerId id) = 0;
    // Runs `work` away from the main thread where the queue has workers, then `done` on a later
    // turn. `work` may touch only what it owns. Here both run in one posted turn, which keeps the
    // virtual loop's order exact.
    virtual void runAside(std::function<void()> work, std::function<void()> done);

    // Detached task frames are owned here until they finish, so that a queue going away
    // (the end of a test, the end of the program) frees the tasks still waiting on it.
    void adoptRoot(std::coroutine_handle<> root);
    void finishRoot(std::coroutine_handle<> root) noexcept;
    std::size_t liveTasks() const noexcept { return roots_.size(); }

protected:
    // Call from the derived destructor after its pending work was dropped, while its
    // overrides still work: destroying a frame cancels the timers it was waiting on.
    void destroyRemainingTasks() noexcept;

private:
    std::unordered_set<void*> roots_;
};

} // namespace halvio::async
