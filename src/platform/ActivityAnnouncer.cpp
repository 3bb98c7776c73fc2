#include "platform/ActivityAnnouncer.h"

namespace halvio {

ActivityAnnouncer::ActivityAnnouncer(async::MainQueue& queue, bool active, std::function<void(bool)> announce)
    : queue_(queue), announce_(std::move(announce)), active_(active) {}

ActivityAnnouncer::~ActivityAnnouncer() {
    if (resign_ != 0)
        queue_.cancel(resign_);
}

void ActivityAnnouncer::report(bool anyWindowActive) {
    if (anyWindowActive) {
        if (resign_ != 0) {
            queue_.cancel(resign_);
            resign_ = 0;
        }
        if (!active_) {
            active_ = true;
            announce_(true);
        }
        return;
    }
    // Counted from when the focus first went: reports while it stays away do not put it off.
    if (active_ && resign_ == 0) {
        resign_ = queue_.schedule(resignDelay, [this] {
            resign_ = 0;
            active_ = false;
            announce_(false);
        });
    }
}

} // namespace halvio
