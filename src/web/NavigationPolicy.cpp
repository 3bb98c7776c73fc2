/*
 * Judges a navigation by its scheme, then its host, then the frame it loads in; the first rule
 * that matches decides. Schemes that no rule names are cancelled. A hand-off is also of kind
 * Cancel, so a caller must look at the verdict's `handOff` to tell it from a plain refusal.
 */
#include "web/NavigationPolicy.h"

#include "web/Address.h"
#include "web/DirectionsRewrite.h"

#include <algorithm>

namespace halvio::web {

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& table, std::string_view scheme) {
    return std::find(table.begin(), table.end(), scheme) != table.end();
}

NavigationVerdict allowOrDownload(const NavigationAction& action) {
    return {action.shouldPerformDownload ? NavigationVerdict::Kind::Download : NavigationVerdict::Kind::Allow,
            std::nullopt};
}

NavigationVerdict cancel() {
    return {NavigationVerdict::Kind::Cancel, std::nullopt};
}

NavigationVerdict handOff(std::string address) {
    return {NavigationVerdict::Kind::Cancel, std::move(address)};
}

} // namespace

NavigationVerdict decideNavigation(const NavigationAction& action, std::string_view businessHost) {
    if (!action.address)
        return cancel();
    const auto& address = *action.address;
    const auto scheme = schemeOf(address);
    if (contains(handedOffSchemes, scheme))
        return handOff(address);
    if (contains(directionsSchemes, scheme))
        return handOff(directionsAddress(address));
    if (contains(inlineDataSchemes, scheme))
        return allowOrDownload(action);
    // Unlike in-page content, these are allowed even when a download was asked for.
    if (scheme == "about")
        return {NavigationVerdict::Kind::Allow, std::nullopt};
    if (scheme != "http" && scheme != "https")
        return cancel();
    // The business's own pages stay in the program for every target, link clicks included.
    if (hostOf(address) == businessHost)
        return allowOrDownload(action);
    // Only a sub-frame load that no link click started stays in place. Where the engine cannot
    // tell the frame, the web process extension hands a main-frame load off before its request.
    if (action.target == TargetFrame::Main || action.target == TargetFrame::NewWindow || action.linkActivated)
        return handOff(address);
    // Reached by Sub and Unknown targets without a link click; the same load with `linkActivated`
    // set is handed off above.
    return {NavigationVerdict::Kind::Allow, std::nullopt};
}

} // namespace halvio::web
