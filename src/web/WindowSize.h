#pragma once

namespace halvio::web {

// A window's size in pixels.
struct WindowSize {
    int width = 0;
    int height = 0;
    bool operator==(const WindowSize&) const = default;
};

// Narrower than this a page is hard to read; a window keeps at least this width where the area
// has it, even when that costs the aspect ratio.
inline constexpr int narrowestWindow = 320;

// `width` × `height` shrunk, keeping its aspect ratio, to fit in an area of `areaWidth` ×
// `areaHeight`; unchanged when it fits already or the area is not known (not positive).
WindowSize fitWithin(int width, int height, int areaWidth, int areaHeight);

} // namespace halvio::web
