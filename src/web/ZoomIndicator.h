#pragma once

#include "async/MainQueue.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace halvio::web {

// The zoom level shown over the page for a moment after each change, as the desktop's on-screen
// displays do. Each change shows the new level and starts the moment over.
class ZoomIndicator {
public:
    static constexpr std::chrono::milliseconds shownFor{1500};

    // `show` gets the text to show, or nothing once it should go.
    ZoomIndicator(std::shared_ptr<async::MainQueue> queue,
                  std::function<void(std::optional<std::string>)> show);
    ~ZoomIndicator();
    ZoomIndicator(const ZoomIndicator&) = delete;
    ZoomIndicator& operator=(const ZoomIndicator&) = delete;

    void changed(int percent);
    bool shown() const { return timer_ != 0; }

private:
    std::shared_ptr<async::MainQueue> queue_;
    std::function<void(std::optional<std::string>)> show_;
    async::MainQueue::TimerId timer_ = 0;
};

} // namespace halvio::web
