/*
 * Sorts an engine's failed load into the kinds that PageLoad::failedProvisionally() acts on. The
 * address is judged before the error, so a load of another host is OtherSite whatever ended it.
 */
#include "web/FailedLoad.h"

#include "web/Address.h"
#include "web/HandOffAddress.h"

namespace halvio::web {

LoadFailure classifyFailure(const FailedLoad& load, std::string_view businessHost) {
    const auto scheme = schemeOf(load.address);
    if (load.handedOff || scheme == handOffScheme)
        return LoadFailure::OtherSite;
    // Addresses with other schemes skip the host test and are judged by the error alone.
    if ((scheme == "http" || scheme == "https") && hostOf(load.address) != businessHost)
        return LoadFailure::OtherSite;
    switch (load.error) {
    case FailedLoad::Error::Cancelled:
        return LoadFailure::Cancelled;
    case FailedLoad::Error::InterruptedByPolicy:
        return LoadFailure::InterruptedByPolicy;
    case FailedLoad::Error::CancelledByNetwork:
        return LoadFailure::CancelledByNetwork;
    case FailedLoad::Error::Other:
        break;
    }
    return LoadFailure::Failed;
}

} // namespace halvio::web
