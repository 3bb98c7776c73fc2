/*
 * Cuts the engine's context menu down by giving each item a fate: kept, dropped, or turned into an
 * open-in-browser item. The link's destination comes from the same navigation decision a click
 * gets, so menu and click agree. That destination reaches trimContextMenu through the hit, and
 * each result carries the index of the engine item it came from.
 */
#include "web/ContextMenuPolicy.h"

#include "web/Address.h"
#include "web/NavigationPolicy.h"

#include <optional>
#include <string>
#include <utility>

namespace halvio::web {

namespace {

enum class Fate { Keep, Drop, OpenInBrowser };

Fate openLinkFate(LinkDestination link) {
    switch (link) {
    case LinkDestination::BusinessPage:
    case LinkDestination::PageContent:
        return Fate::Keep;
    case LinkDestination::OtherSite:
    case LinkDestination::Application:
        return Fate::OpenInBrowser;
    case LinkDestination::None:
    case LinkDestination::Nowhere:
        break;
    }
    return Fate::Drop;
}

Fate fateOf(MenuItem item, const ContextMenuHit& hit) {
    switch (item) {
    case MenuItem::OpenLink:
        return openLinkFate(hit.link);
    case MenuItem::DownloadLink:
        // A business page saved to disk is no file, unless the page says it is one; a file the
        // page made or another site's is.
        if (hit.linkIsDownload && hit.link != LinkDestination::None && hit.link != LinkDestination::Nowhere)
            return Fate::Keep;
        return hit.link == LinkDestination::PageContent || hit.link == LinkDestination::OtherSite
                   ? Fate::Keep
                   : Fate::Drop;
    case MenuItem::InspectElement:
        return hit.inspectorAllowed ? Fate::Keep : Fate::Drop;
    case MenuItem::OpenLinkInNewWindow:
    case MenuItem::OpenImageInNewWindow:
    case MenuItem::OpenFrameInNewWindow:
    case MenuItem::OpenVideoInNewWindow:
    case MenuItem::OpenAudioInNewWindow:
    case MenuItem::GoBack:
    case MenuItem::GoForward:
    case MenuItem::Stop:
        return Fate::Drop;
    // Items not listed above stay, so a new MenuItem value shows up in the menu until it gets a
    // case here.
    default:
        return Fate::Keep;
    }
}

} // namespace

LinkDestination destinationOfLink(std::string_view address, std::string_view businessHost) {
    if (address.empty())
        return LinkDestination::None;
    const auto scheme = schemeOf(address);
    const auto click = decideNavigation({std::string(address), true, false, TargetFrame::Main}, businessHost);
    // Tested before the verdict's kind, so an address that is handed off never counts as Nowhere.
    if (click.handOff)
        return scheme == "http" || scheme == "https" ? LinkDestination::OtherSite
                                                     : LinkDestination::Application;
    if (click.kind == NavigationVerdict::Kind::Cancel)
        return LinkDestination::Nowhere;
    // The scheme test matters when businessHost is empty: a data: address has an empty host too
    // and would otherwise match as a business page.
    return hostOf(address) == businessHost && (scheme == "http" || scheme == "https")
               ? LinkDestination::BusinessPage
               : LinkDestination::PageContent;
}

std::vector<TrimmedItem> trimContextMenu(const std::vector<MenuItem>& items, const ContextMenuHit& hit) {
    std::vector<TrimmedItem> kept;
    // Index of a separator waiting for a kept item after it. One that leads, trails or follows
    // another waiting one is never written. Reload, Separator, OpenLinkInNewWindow, Separator,
    // Copy becomes Reload, Separator (source 1), Copy (source 4).
    std::optional<std::size_t> separator;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (items[index] == MenuItem::Separator) {
            // Placed once the next item is known to be there.
            if (!kept.empty() && !separator)
                separator = index;
            continue;
        }
        const auto fate = fateOf(items[index], hit);
        if (fate == Fate::Drop)
            continue;
        if (separator)
            kept.push_back({MenuItem::Separator, *std::exchange(separator, std::nullopt)});
        kept.push_back({fate == Fate::OpenInBrowser ? MenuItem::OpenLinkInBrowser : items[index], index});
    }
    return kept;
}

} // namespace halvio::web
