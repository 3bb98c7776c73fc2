/*
 * Keeps the frames of spawned tasks and frees each one once, when its task ends or when the queue
 * shuts down.
 */
#include "async/MainQueue.h"

#include <vector>

namespace halvio::async {

MainQueue::~MainQueue() = default;

void MainQueue::runAside(std::function<void()> work, std::function<void()> done) {
    post([work = std::move(work), done = std::move(done)] {
        work();
        done();
    });
}

void MainQueue::adoptRoot(std::coroutine_handle<> root) {
    roots_.insert(root.address());
}

void MainQueue::finishRoot(std::coroutine_handle<> root) noexcept {
    roots_.erase(root.address());
    root.destroy();
}

void MainQueue::destroyRemainingTasks() noexcept {
    // Works on a copy, since destructors run by freeing a frame may call back into this queue.
    std::vector<void*> remaining(roots_.begin(), roots_.end());
    roots_.clear();
    for (void* address : remaining)
        std::coroutine_handle<>::from_address(address).destroy();
}

} // namespace halvio::async
