#pragma once

#include "async/Task.h"

#include <chrono>

namespace halvio::async {

// `co_await sleep(queue, d)` waits `d` on the queue's clock. It yields true when the whole wait
// passed and false when the task was cancelled first (then it ends early, on a later turn).
// A caller to whom a cancelled wait counts as finished simply ignores the result.
class [[nodiscard]] SleepAwaiter {
public:
    SleepAwaiter(MainQueue& queue, std::chrono::nanoseconds delay) : queue_(queue), delay_(delay) {}
    SleepAwaiter(const SleepAwaiter&) = delete;
    SleepAwaiter& operator=(const SleepAwaiter&) = delete;
    ~SleepAwaiter() {
        // Only reached with a wait still armed when the frame is destroyed at shutdown.
        if (timer_)
            queue_.cancel(timer_);
        if (cancellation_)
            cancellation_->clearWaiter();
    }

    bool await_ready() const noexcept { return false; }

    template <detail::TaskPromise Promise> bool await_suspend(std::coroutine_handle<Promise> self) {
        cancellation_ = self.promise().cancellation;
        if (cancellation_ && cancellation_->isCancelled())
            return false;
        timer_ = queue_.schedule(delay_, [this, self] {
            timer_ = 0;
            if (cancellation_)
                cancellation_->clearWaiter();
            completed_ = true;
            self.resume();
        });
        if (cancellation_) {
            cancellation_->setWaiter([this, self] {
                queue_.cancel(std::exchange(timer_, 0));
                queue_.post([self] { self.resume(); });
            });
        }
        return true;
    }

    bool await_resume() const noexcept { return completed_; }

private:
    MainQueue& queue_;
    std::chrono::nanoseconds delay_;
    CancellationPtr cancellation_;
    MainQueue::TimerId timer_ = 0;
    bool completed_ = false;
};

inline SleepAwaiter sleep(MainQueue& queue, std::chrono::nanoseconds delay) {
    return {queue, delay};
}

} // namespace halvio::async
