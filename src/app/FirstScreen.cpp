/*
 * Reads and writes one stored boolean, writing only when the value differs or was never stored.
 */
#include "app/FirstScreen.h"

namespace halvio::app {

bool FirstScreen::wasBusinessPage(const Defaults& defaults) {
    return defaults.boolean(key).value_or(false);
}

void FirstScreen::keep(Defaults& defaults, bool businessPage) {
    if (defaults.boolean(key) != businessPage)
        defaults.setBoolean(key, businessPage);
}

} // namespace halvio::app
