#pragma once

#include "async/Callback.h"

#include <memory>
#include <optional>
#include <type_traits>

namespace halvio::async {

// `co_await aside(queue, work)` runs `work` through the queue's `runAside` and resumes with its
// result on the main loop: for pure work too long for one turn, such as decoding a large reply.
// `work` must own everything it reads. A task ended meanwhile never sees the result. Pass a named
// `work`: gcc 12 destroys a capturing lambda made inside the co_await expression twice.
template <typename Work> auto aside(MainQueue& queue, Work work) {
    using Result = std::invoke_result_t<Work&>;
    return awaitCallback<Result>([&queue, work = std::move(work)](std::function<void(Result)> resume) {
        auto result = std::make_shared<std::optional<Result>>();
        queue.runAside([result, work] { result->emplace(work()); },
                       [result, resume = std::move(resume)] { resume(std::move(**result)); });
    });
}

} // namespace halvio::async
