/*
 * Chooses by scheme first, then by host, what becomes of a page's request for a window.
 */
#include "web/NewWindowPolicy.h"

#include "web/Address.h"

namespace halvio::web {

NewWindowVerdict decideNewWindow(const std::optional<std::string>& address, std::string_view businessHost) {
    if (!address)
        return NewWindowVerdict::Nothing;
    const auto scheme = schemeOf(*address);
    if (scheme == "blob" || scheme == "data")
        return NewWindowVerdict::OpenViewer;
    // An empty host never counts as the business, even when businessHost is empty too.
    const auto host = hostOf(*address);
    if (!host.empty() && host == businessHost)
        return NewWindowVerdict::LoadInPlace;
    return NewWindowVerdict::HandOff;
}

} // namespace halvio::web
