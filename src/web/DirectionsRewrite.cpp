#include "web/DirectionsRewrite.h"

#include "platform/Url.h"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

namespace halvio::web {

namespace {

std::string destinationOf(std::string_view address) {
    const auto url = Url::parse(address);
    if (!url)
        return {};
    // Map apps read their query as a form, where '+' is a space ("daddr=John+F.+Kennedy+Airport").
    for (const auto& item : url->formQueryItems()) {
        if (item.name == "daddr" || item.name == "q" || item.name == "destination")
            return item.value.value_or("");
    }
    return {};
}

} // namespace

std::string directionsAddress(std::string_view mapAppAddress) {
    // Everything outside the unreserved set is encoded, so a '+' or '&' in the destination stays
    // part of it instead of turning into a space or a new item.
    return "https://" + std::string(googleMapsHost) + "/maps/dir/?api=1&destination=" +
           boost::urls::encode(destinationOf(mapAppAddress), boost::urls::unreserved_chars);
}

} // namespace halvio::web
