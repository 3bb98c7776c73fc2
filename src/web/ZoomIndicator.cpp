/*
 * Shows the zoom text through a callback and removes it with a single timer, whose id also tells
 * whether the text is showing.
 */
#include "web/ZoomIndicator.h"

#include "web/ZoomLevels.h"

#include <utility>

namespace halvio::web {

ZoomIndicator::ZoomIndicator(std::shared_ptr<async::MainQueue> queue,
                             std::function<void(std::optional<std::string>)> show)
    : queue_(std::move(queue)), show_(std::move(show)) {}

ZoomIndicator::~ZoomIndicator() {
    // The timer's callback captures `this`, so it must not outlive the object.
    if (timer_ != 0)
        queue_->cancel(timer_);
}

void ZoomIndicator::changed(int percent) {
    if (timer_ != 0)
        queue_->cancel(timer_);
    show_(zoomText(percent));
    timer_ = queue_->schedule(shownFor, [this] {
        timer_ = 0;
        show_(std::nullopt);
    });
}

} // namespace halvio::web
