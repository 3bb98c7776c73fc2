// Map app addresses (comgooglemaps:, waze:) the business web app opens, rewritten for the browser.

#include "FuzzCheck.h"
#include "platform/Url.h"
#include "web/DirectionsRewrite.h"

#include <algorithm>

using halvio::Url;
using halvio::fuzz::require;

namespace {

// The destination the map app address names, read as a form ('+' a space), or none.
std::string namedDestination(std::string_view address) {
    const auto url = Url::parse(address);
    if (!url)
        return {};
    const auto items = url->formQueryItems();
    const auto first = std::find_if(items.begin(), items.end(), [](const halvio::QueryItem& item) {
        return item.name == "daddr" || item.name == "q" || item.name == "destination";
    });
    return first == items.end() ? std::string() : first->value.value_or("");
}

// A percent sign passes by itself; the two digits after it are not checked here.
bool unreservedOrEscape(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '%';
}

} // namespace

// The input need not be a map address: any bytes must give a directions page, with an empty
// destination when none is named. The result is checked as raw text first and then parsed again,
// so escaping and meaning are both covered.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto address = halvio::fuzz::text(data, size);
    const auto rewritten = halvio::web::directionsAddress(address);
    const std::string prefix =
        "https://" + std::string(halvio::web::googleMapsHost) + "/maps/dir/?api=1&destination=";
    require(rewritten.starts_with(prefix), "always a directions page of Google Maps");
    // Nothing in the destination can end it or add to the page's query.
    require(std::all_of(rewritten.begin() + static_cast<std::ptrdiff_t>(prefix.size()), rewritten.end(),
                        unreservedOrEscape),
            "the destination is fully escaped");
    const auto page = Url::parse(rewritten);
    require(page.has_value(), "the page is an address");
    require(page->host() == std::string(halvio::web::googleMapsHost) &&
                page->components().path() == "/maps/dir/" && !page->components().has_fragment(),
            "the page is Google Maps' directions page");
    const auto items = page->queryItems();
    // Exactly two items: a destination A&b=c has to stay inside one value as A%26b%3Dc, not become
    // a third parameter.
    require(items.size() == 2 && items[0].name == "api" && items[0].value == "1" &&
                items[1].name == "destination",
            "the page asks for directions to one destination");
    // The value is optional, so an empty destination must still read back as an empty string, not
    // as no value.
    require(items[1].value == namedDestination(address), "the destination is the one named, exactly");
    return 0;
}
