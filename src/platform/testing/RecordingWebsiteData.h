#pragma once

#include "platform/WebsiteData.h"

#include <vector>

namespace halvio::testing {

// Holds each removal until the test completes it, as the web engine reports back later.
class RecordingWebsiteData final : public WebsiteData {
public:
    void removeAll(std::function<void()> then) override {
        ++requested_;
        waiting_.push_back(std::move(then));
    }

    std::size_t requests() const { return requested_; }
    std::size_t waiting() const { return waiting_.size(); }
    // Reports the oldest removal as done.
    void completeNext() {
        auto then = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        if (then)
            then();
    }

private:
    std::vector<std::function<void()>> waiting_;
    std::size_t requested_ = 0;
};

} // namespace halvio::testing
