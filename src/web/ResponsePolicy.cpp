#include "web/ResponsePolicy.h"

#include "web/Address.h"

namespace halvio::web {

ResponseVerdict decideResponse(const NavigationResponse& response, std::string_view businessHost) {
    if (response.mainFrame) {
        // The main-frame rule for other hosts once more: the web process extension stops such
        // loads before their request, unless it is missing.
        const auto scheme = schemeOf(response.address);
        if ((scheme == "http" || scheme == "https") && hostOf(response.address) != businessHost)
            return ResponseVerdict::CancelAndHandOff;
        if (response.httpStatus == 401)
            return ResponseVerdict::CancelAndSignOut;
    }
    // Saved, as every browser does, rather than shown in place of the business page.
    if (response.attachment)
        return ResponseVerdict::Download;
    return response.canShow ? ResponseVerdict::Allow : ResponseVerdict::Download;
}

} // namespace halvio::web
