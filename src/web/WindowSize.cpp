/*
 * Shrinks a size by finding the side that limits it and scaling the other.
 */
#include "web/WindowSize.h"

#include <algorithm>

namespace halvio::web {

WindowSize fitWithin(int width, int height, int areaWidth, int areaHeight) {
    if (areaWidth <= 0 || areaHeight <= 0 || width <= 0 || height <= 0)
        return {width, height};
    if (width <= areaWidth && height <= areaHeight)
        return {width, height};
    // In whole numbers, rounded down, so the result never overshoots the area.
    WindowSize fitted;
    // 1600 × 1200 in 1000 × 900: 1,200,000 is at most 1,440,000, so the width limits and the
    // result is 1000 × 750.
    if (static_cast<long long>(areaWidth) * height <= static_cast<long long>(areaHeight) * width) {
        fitted = {areaWidth, static_cast<int>(static_cast<long long>(height) * areaWidth / width)};
    } else {
        fitted = {static_cast<int>(static_cast<long long>(width) * areaHeight / height), areaHeight};
    }
    // 400 × 4000 in 1000 × 800 scales to a width of 80, raised to 320.
    fitted.width = std::max(fitted.width, std::min({narrowestWindow, areaWidth, width}));
    fitted.height = std::max(fitted.height, 1);
    return fitted;
}

} // namespace halvio::web
