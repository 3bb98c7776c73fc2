/*
 * Grants capture by exact host match; an empty business host matches no page.
 */
#include "web/MediaCapturePolicy.h"

#include "web/Address.h"

namespace halvio::web {

bool allowMediaCapture(std::string_view requestingAddress, std::string_view businessHost) {
    return !businessHost.empty() && hostOf(requestingAddress) == businessHost;
}

} // namespace halvio::web
