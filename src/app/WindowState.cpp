/*
 * Reads and writes the window's size and maximised flag as three separate settings, checking the
 * size only on reading.
 */
#include "app/WindowState.h"

namespace halvio::app {

namespace {

constexpr std::string_view widthKey = "window.width";
constexpr std::string_view heightKey = "window.height";
constexpr std::string_view maximizedKey = "window.maximized";
// Larger than any screen; a stored value beyond it is damage, not a size.
constexpr std::int64_t largest = 32768;

} // namespace

WindowState WindowState::load(Defaults& defaults) {
    WindowState state;
    const auto width = defaults.integer(widthKey);
    const auto height = defaults.integer(heightKey);
    // Width and height are taken together or not at all: a stored 1000 by 500 gives 1280 by 840,
    // because 500 is under the minimum height. The upper bound also keeps the casts to int
    // lossless.
    if (width && height && *width >= minimumWidth && *height >= minimumHeight && *width <= largest &&
        *height <= largest) {
        state.width = static_cast<int>(*width);
        state.height = static_cast<int>(*height);
    }
    state.maximized = defaults.boolean(maximizedKey).value_or(false);
    return state;
}

void WindowState::save(Defaults& defaults) const {
    defaults.setInteger(widthKey, width);
    defaults.setInteger(heightKey, height);
    defaults.setBoolean(maximizedKey, maximized);
}

} // namespace halvio::app
