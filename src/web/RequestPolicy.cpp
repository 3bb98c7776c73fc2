#include "web/RequestPolicy.h"

#include "platform/Url.h"
#include "web/Address.h"

#include <algorithm>

namespace halvio::web {

namespace {

// Without the header (plain http), the main frame's page is the one request the page's address
// names: the page takes a new address when its load starts, and keeps it through a redirect
// until the redirected request is on its way.
bool isMainFrameDocument(const OutgoingRequest& request) {
    if (request.fetchDestination)
        return *request.fetchDestination == "document";
    if (request.pageAddress.empty())
        return false;
    return request.redirectedFrom ? *request.redirectedFrom == request.pageAddress
                                  : request.address == request.pageAddress;
}

} // namespace

RequestVerdict decideRequest(const OutgoingRequest& request, const std::vector<std::string>& businessHosts) {
    if (businessHosts.empty() || !isMainFrameDocument(request))
        return RequestVerdict::Send;
    const auto scheme = schemeOf(request.address);
    if (scheme != "http" && scheme != "https")
        return RequestVerdict::Send;
    if (std::ranges::find(businessHosts, hostOf(request.address)) != businessHosts.end())
        return RequestVerdict::Send;
    return request.redirectedFrom ? RequestVerdict::CancelAndReport : RequestVerdict::Divert;
}

bool keepOffDisk(const OutgoingRequest& request) {
    if (!isMainFrameDocument(request))
        return false;
    const auto url = Url::parse(request.address);
    if (!url)
        return false;
    const auto items = url->queryItems();
    return std::ranges::any_of(items, [](const QueryItem& item) { return item.name == "key"; });
}

} // namespace halvio::web
