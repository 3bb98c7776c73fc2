#pragma once

#include "platform/Defaults.h"

#include <array>
#include <string>
#include <string_view>

namespace halvio::web {

// A page's zoom steps in percent, the usual browser ones; zooming moves along them and a level
// from elsewhere (the settings) is taken to the nearest one.
inline constexpr std::array<int, 14> zoomSteps{30,  50,  67,  80,  90,  100, 110,
                                               120, 133, 150, 170, 200, 240, 300};
inline constexpr int defaultZoom = 100;
// The main screen's level, kept between runs; viewer windows start at it.
inline constexpr std::string_view zoomKey = "web.zoom";

// The next step above `percent`; the largest step stays.
int zoomIn(int percent);
// The next step below `percent`; the smallest step stays.
int zoomOut(int percent);
// The step closest to `percent`, the smaller one of two as close; beyond the ends, the end.
int nearestZoomStep(int percent);
// How the level is shown: "120 %" (a no-break space keeps the sign with its number).
std::string zoomText(int percent);

// The kept level, as a step; the default when none is kept.
int keptZoom(const Defaults* defaults);
void keepZoom(Defaults* defaults, int percent);

} // namespace halvio::web
