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

bool ScriptDialogGuard::allowsPrint(TimePoint now) const {
    return !stopped_ && !(lastPrinted_ && now - *lastPrinted_ < burst);
}

void ScriptDialogGuard::printed(TimePoint now) {
    lastPrinted_ = now;
}

void ScriptDialogGuard::pageLoaded() {
    lastAnswered_.reset();
    lastPrinted_.reset();
    stopped_ = false;
}

} // namespace halvio::web
