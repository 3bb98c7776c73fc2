#include "web/ScriptDialogGuard.h"

namespace halvio::web {

bool ScriptDialogGuard::offersStop(TimePoint now) const {
    // A clock set back counts as soon after, not as a long pause.
    return lastAnswered_ && now - *lastAnswered_ < burst;
}

void ScriptDialogGuard::answered(TimePoint now, bool stop) {
    lastAnswered_ = now;
    stopped_ = stopped_ || stop;
}

void ScriptDialogGuard::pageLoaded() {
    lastAnswered_.reset();
    stopped_ = false;
}

} // namespace halvio::web
