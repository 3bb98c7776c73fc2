#pragma once

#include "web/PageLoad.h"

#include <string>
#include <string_view>

namespace halvio::web {

// A main-frame load of the main web view that ended before it committed, as the engine reports it.
struct FailedLoad {
    enum class Error {
        // Stopped, or replaced by another load.
        Cancelled,
        // Ended by the program's own answer to the engine.
        InterruptedByPolicy,
        // The network stack's own "operation was cancelled".
        CancelledByNetwork,
        Other,
    };
    Error error = Error::Other;
    // The address that failed; empty when the engine names none (a cancelled redirect).
    std::string address;
    // The program handed this load's address to the browser before it failed.
    bool handedOff = false;
};

// What the failure means for the business page. A load of another host's address, or one the
// program handed off, is never the business page's failure.
LoadFailure classifyFailure(const FailedLoad& load, std::string_view businessHost);

} // namespace halvio::web
