#pragma once

#include "async/Task.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace halvio::async {

namespace detail {

template <typename T> struct CallbackState {
    std::optional<T> result;
    std::coroutine_handle<> waiting;
    bool starting = false;
    bool frameAlive = true;
};

} // namespace detail

// Adapts a callback API to `co_await`: `start` receives a `resume(T)` function and passes it on as
// the API's completion. The first call resumes the awaiting task (inline, on the caller's turn);
// later calls, and calls after the task's frame is gone, are dropped.
template <typename T> class [[nodiscard]] CallbackAwaiter {
public:
    using Resume = std::function<void(T)>;

    explicit CallbackAwaiter(std::function<void(Resume)> start)
        : start_(std::move(start)), state_(std::make_shared<detail::CallbackState<T>>()) {}
    CallbackAwaiter(const CallbackAwaiter&) = delete;
    CallbackAwaiter& operator=(const CallbackAwaiter&) = delete;
    ~CallbackAwaiter() { state_->frameAlive = false; }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> self) {
        state_->starting = true;
        start_([state = state_](T value) {
            if (!state->frameAlive || state->result)
                return;
            state->result.emplace(std::move(value));
            if (!state->starting)
                std::exchange(state->waiting, {}).resume();
        });
        state_->starting = false;
        if (state_->result)
            return false;
        state_->waiting = self;
        return true;
    }

    T await_resume() { return std::move(*state_->result); }

private:
    std::function<void(Resume)> start_;
    std::shared_ptr<detail::CallbackState<T>> state_;
};

template <typename T> CallbackAwaiter<T> awaitCallback(std::function<void(std::function<void(T)>)> start) {
    return CallbackAwaiter<T>(std::move(start));
}

// For completions that carry nothing.
inline CallbackAwaiter<std::monostate> awaitCompletion(std::function<void(std::function<void()>)> start) {
    return CallbackAwaiter<std::monostate>(
        [start = std::move(start)](std::function<void(std::monostate)> resume) {
            start([resume = std::move(resume)] { resume(std::monostate{}); });
        });
}

} // namespace halvio::async
