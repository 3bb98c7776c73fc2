/*
 * Moves a task's frame into the queue's ownership and posts its first resume, with cancellation
 * and owner set beforehand.
 */
#include "async/Spawn.h"

namespace halvio::async {

TaskHandle spawn(MainQueue& queue, Task<void> task) {
    auto frame = task.release();
    auto state = std::make_shared<Cancellation>();
    frame.promise().cancellation = state;
    frame.promise().owner = &queue;
    queue.adoptRoot(frame);
    queue.post([frame] { frame.resume(); });
    return TaskHandle{std::move(state)};
}

} // namespace halvio::async
