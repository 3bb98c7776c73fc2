#pragma once

#include "async/Cancellation.h"
#include "async/MainQueue.h"

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace halvio::async {

template <typename T = void> class Task;

namespace detail {

struct PromiseBase {
    std::coroutine_handle<> continuation;
    // Inherited from the awaiting task, so that a whole chain of awaits sees one cancellation.
    CancellationPtr cancellation;
    std::exception_ptr exception;
    // Set for a spawned task: nobody awaits it, and the queue frees it when it ends.
    MainQueue* owner = nullptr;

    std::suspend_always initial_suspend() const noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> self) const noexcept {
            PromiseBase& promise = self.promise();
            if (promise.continuation)
                return promise.continuation;
            if (promise.owner) {
                // A spawned task has nobody to hand a failure to; our code does not throw.
                if (promise.exception)
                    std::terminate();
                promise.owner->finishRoot(self);
            }
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() const noexcept { return {}; }

    void unhandled_exception() noexcept { exception = std::current_exception(); }
};

template <typename T> struct ValuePromise : PromiseBase {
    std::optional<T> value;
    template <typename U> void return_value(U&& result) { value.emplace(std::forward<U>(result)); }
    T take() { return std::move(*value); }
};

struct VoidPromise : PromiseBase {
    void return_void() const noexcept {}
    void take() const noexcept {}
};

// Awaiters that need the current task's cancellation ask the awaiting promise for it.
template <typename Promise>
concept TaskPromise = std::is_base_of_v<PromiseBase, Promise>;

template <typename T, typename Promise> struct TaskAwaiter {
    std::coroutine_handle<Promise> child;

    bool await_ready() const noexcept { return !child || child.done(); }
    template <TaskPromise Parent>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<Parent> parent) noexcept {
        child.promise().continuation = parent;
        child.promise().cancellation = parent.promise().cancellation;
        return child;
    }
    T await_resume() {
        if (child.promise().exception)
            std::rethrow_exception(child.promise().exception);
        return child.promise().take();
    }
};

} // namespace detail

// A lazily started coroutine: it runs when awaited (or spawned), and resumes its awaiter when done.
template <typename T> class [[nodiscard]] Task {
public:
    struct promise_type
        : std::conditional_t<std::is_void_v<T>, detail::VoidPromise, detail::ValuePromise<T>> {
        Task get_return_object() noexcept { return Task{Handle::from_promise(*this)}; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (handle_)
                handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() {
        if (handle_)
            handle_.destroy();
    }

    auto operator co_await() && noexcept { return detail::TaskAwaiter<T, promise_type>{handle_}; }

    // Gives up ownership of the frame (used by spawn).
    Handle release() noexcept { return std::exchange(handle_, {}); }

private:
    explicit Task(Handle handle) noexcept : handle_(handle) {}
    Handle handle_;
};

// `co_await isCancelled()` tells whether the running task has been cancelled; it never suspends.
struct CancellationCheck {
    bool cancelled = false;
    bool await_ready() const noexcept { return false; }
    template <detail::TaskPromise Promise> bool await_suspend(std::coroutine_handle<Promise> self) noexcept {
        const auto& state = self.promise().cancellation;
        cancelled = state && state->isCancelled();
        return false;
    }
    bool await_resume() const noexcept { return cancelled; }
};

inline CancellationCheck isCancelled() noexcept {
    return {};
}

} // namespace halvio::async
