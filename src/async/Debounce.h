#pragma once

#include "async/Sleep.h"

#include <memory>

namespace halvio::async {

// The body of a debounced task: waits `delay`, then runs `run` on the target if the task was not
// cancelled meanwhile (neither during the wait nor once it is over) and the target still exists.
// Spawn it and cancel the previous one on every new request; the last one wins.
template <typename T>
Task<void> afterQuietPeriod(MainQueue* queue, std::chrono::nanoseconds delay, std::weak_ptr<T> target,
                            Task<void> (*run)(std::shared_ptr<T>)) {
    const bool waited = co_await sleep(*queue, delay);
    if (!waited || co_await isCancelled())
        co_return;
    auto self = target.lock();
    if (!self)
        co_return;
    co_await run(std::move(self));
}

} // namespace halvio::async
