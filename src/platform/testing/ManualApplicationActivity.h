#pragma once

#include "platform/ApplicationActivity.h"

namespace halvio::testing {

// The test says when the program becomes active or resigns.
class ManualApplicationActivity final : public ApplicationActivity {
public:
    void becomeActive() { becameActive_.emit(); }
    void resignActive() { resignedActive_.emit(); }
};

} // namespace halvio::testing
