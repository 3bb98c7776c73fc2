#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace halvio::async {

// Shared by a spawned task and its handle. At most one suspended operation of the task (a sleep)
// waits to be woken early; cancelling wakes it once.
class Cancellation {
public:
    bool isCancelled() const noexcept { return cancelled_; }

    void cancel() {
        if (cancelled_)
            return;
        cancelled_ = true;
        if (auto wake = std::exchange(waiter_, nullptr))
            wake();
    }

    void setWaiter(std::function<void()> wake) { waiter_ = std::move(wake); }
    void clearWaiter() noexcept { waiter_ = nullptr; }

private:
    bool cancelled_ = false;
    std::function<void()> waiter_;
};

using CancellationPtr = std::shared_ptr<Cancellation>;

} // namespace halvio::async
