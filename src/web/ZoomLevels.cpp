#include "web/ZoomLevels.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace halvio::web {

int zoomIn(int percent) {
    const auto above = std::upper_bound(zoomSteps.begin(), zoomSteps.end(), percent);
    return above != zoomSteps.end() ? *above : zoomSteps.back();
}

int zoomOut(int percent) {
    const auto atOrAbove = std::lower_bound(zoomSteps.begin(), zoomSteps.end(), percent);
    return atOrAbove != zoomSteps.begin() ? *std::prev(atOrAbove) : zoomSteps.front();
}

int nearestZoomStep(int percent) {
    // Steps are ascending, so the first of two as close is the smaller.
    return *std::min_element(zoomSteps.begin(), zoomSteps.end(), [percent](int a, int b) {
        return std::abs(static_cast<long>(a) - percent) < std::abs(static_cast<long>(b) - percent);
    });
}

std::string zoomText(int percent) {
    return std::to_string(percent) + "\u00a0%";
}

int keptZoom(const Defaults* defaults) {
    const auto kept = defaults != nullptr ? defaults->integer(zoomKey) : std::nullopt;
    if (!kept)
        return defaultZoom;
    // A damaged or hand-edited value is still some level: the nearest step to it.
    const auto clamped =
        std::clamp<std::int64_t>(*kept, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return nearestZoomStep(static_cast<int>(clamped));
}

void keepZoom(Defaults* defaults, int percent) {
    if (defaults != nullptr)
        defaults->setInteger(zoomKey, percent);
}

} // namespace halvio::web
