#pragma once

#include "async/Task.h"

namespace halvio::async {

// A spawned task's handle; it does not own the task, which runs on whether the handle is kept or not.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(CancellationPtr state) : state_(std::move(state)) {}

    void cancel() const {
        if (state_)
            state_->cancel();
    }
    bool isCancelled() const noexcept { return state_ && state_->isCancelled(); }
    explicit operator bool() const noexcept { return state_ != nullptr; }

private:
    CancellationPtr state_;
};

// Starts `task` as a fire-and-forget task: its body begins on a later turn of `queue`, after
// the caller has returned, and the queue frees it when it ends.
TaskHandle spawn(MainQueue& queue, Task<void> task);

} // namespace halvio::async
