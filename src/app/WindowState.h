#pragma once

#include "platform/Defaults.h"

namespace halvio::app {

// The main window's size and maximised state, kept from one run to the next the way a desktop
// keeps a named window's frame.
struct WindowState {
    static constexpr int defaultWidth = 1280;
    static constexpr int defaultHeight = 840;
    static constexpr int minimumWidth = 900;
    static constexpr int minimumHeight = 600;

    int width = defaultWidth;
    int height = defaultHeight;
    bool maximized = false;

    // The state saved last; the default size on a first run or for unusable values.
    static WindowState load(Defaults& defaults);
    void save(Defaults& defaults) const;

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

} // namespace halvio::app
