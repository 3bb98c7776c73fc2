#pragma once

#include <functional>
#include <utility>

namespace halvio::async {

// Something that happens once (a first page shown, a first screen settled), told to the one
// listener whether it listens before or after: at once when it has happened, else when it does.
class Milestone {
public:
    void whenReached(std::function<void()> then) {
        if (reached_)
            then();
        else
            then_ = std::move(then);
    }

    // Later calls do nothing.
    void reach() {
        if (std::exchange(reached_, true))
            return;
        if (auto then = std::exchange(then_, nullptr))
            then();
    }

    bool reached() const { return reached_; }

private:
    bool reached_ = false;
    std::function<void()> then_;
};

} // namespace halvio::async
