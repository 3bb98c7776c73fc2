#pragma once

namespace halvio::web {

// Whole steps out of scroll deltas: a wheel's notch is a delta of 1 and one step; a touchpad's
// small smooth deltas add up to one. Turning back starts counting anew, so the first notch the
// other way acts at once.
class ScrollSteps {
public:
    // The steps `delta` completes: positive downwards, negative upwards.
    int add(double delta);
    // A new scroll gesture begins.
    void reset() { pending_ = 0; }

private:
    double pending_ = 0;
};

} // namespace halvio::web
