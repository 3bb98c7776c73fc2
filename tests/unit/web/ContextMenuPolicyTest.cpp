/*
 * Checks the two steps behind the context menu: destinationOfLink() sorts a link's address by
 * where it leads, and trimContextMenu() uses that answer to drop, keep or replace the engine's
 * menu items. The tables compare the kept items alone, and a last test checks the positions that
 * tie them back to the engine's menu.
 */
#include "web/ContextMenuPolicy.h"

#include <gtest/gtest.h>

namespace {

using namespace halvio::web;
using enum MenuItem;
using Items = std::vector<MenuItem>;

constexpr std::string_view business = "acme.halvio.example";

// Drops the engine positions, so the table below can compare plain items.
Items itemsOf(const std::vector<TrimmedItem>& trimmed) {
    Items items;
    for (const auto& entry : trimmed)
        items.push_back(entry.item);
    return items;
}

TEST(ContextMenuPolicy, LinksLeadWhereTheirClickWould) {
    // The business is matched by host, ignoring capitals and port, so another subdomain counts as
    // another site. The scheme comes first: a blob address that contains the business host is
    // still page content. An empty address is None, meaning no link, while Nowhere is a link that
    // must not open.
    const struct {
        const char* address;
        LinkDestination destination;
    } cases[] = {
        {"https://acme.halvio.example/jobs/4", LinkDestination::BusinessPage},
        {"https://ACME.halvio.example:8443/", LinkDestination::BusinessPage},
        {"https://globex.halvio.example/", LinkDestination::OtherSite},
        {"http://example.com/manual.pdf", LinkDestination::OtherSite},
        {"mailto:sam@example.com", LinkDestination::Application},
        {"tel:+15550100", LinkDestination::Application},
        {"comgooglemaps://?daddr=Main+St", LinkDestination::Application},
        {"blob:https://acme.halvio.example/3f2a", LinkDestination::PageContent},
        {"data:text/plain,hello", LinkDestination::PageContent},
        {"file:///etc/passwd", LinkDestination::Nowhere},
        {"javascript:alert(1)", LinkDestination::Nowhere},
        {"", LinkDestination::None},
    };
    for (const auto& example : cases)
        EXPECT_EQ(destinationOfLink(example.address, business), example.destination) << example.address;
}

TEST(ContextMenuPolicy, TheMenuKeepsWhatFitsOneWindowOfOneBusiness) {
    const Items link{OpenLink, OpenLinkInNewWindow, DownloadLink, CopyLink};
    const Items image{OpenImageInNewWindow, DownloadImage, CopyImage, CopyImageAddress};
    const Items page{GoBack, GoForward, Stop, Reload};
    // The repeated guesses are separate suggestions and must both survive; only separators are
    // merged.
    const Items misspelt{SpellingGuess, SpellingGuess, Separator,   IgnoreSpelling, LearnSpelling,
                         Separator,     Cut,           Copy,        Paste,          Delete,
                         Separator,     SelectAll,     InsertEmoji, Separator,      Unicode};
    // A hit holds the link's destination, then whether the inspector is allowed, then whether the
    // page marks the link as a download. That mark adds DownloadLink for a business page but not
    // for an address that leads nowhere. In the separator case GoBack, GoForward and Stop go,
    // which leaves separators at the start, at the end and doubled between Copy and Paste; one
    // remains.
    const struct {
        const char* what;
        Items engine;
        ContextMenuHit hit;
        Items kept;
    } cases[] = {
        {"a page of the business opens in place",
         link,
         {LinkDestination::BusinessPage},
         {OpenLink, CopyLink}},
        {"another site opens in the browser, and its files download",
         link,
         {LinkDestination::OtherSite},
         {OpenLinkInBrowser, DownloadLink, CopyLink}},
        {"an application's address opens on the desktop",
         link,
         {LinkDestination::Application},
         {OpenLinkInBrowser, CopyLink}},
        {"a business link the page marks as a download downloads",
         link,
         {LinkDestination::BusinessPage, false, true},
         {OpenLink, DownloadLink, CopyLink}},
        {"an address that never opens is not downloaded, marked or not",
         link,
         {LinkDestination::Nowhere, false, true},
         {CopyLink}},
        {"a file the page made downloads",
         link,
         {LinkDestination::PageContent},
         {OpenLink, DownloadLink, CopyLink}},
        {"an address that never opens is only copied", link, {LinkDestination::Nowhere}, {CopyLink}},
        {"an image", image, {}, {DownloadImage, CopyImage, CopyImageAddress}},
        {"a linked image",
         {OpenLink, OpenLinkInNewWindow, DownloadLink, CopyLink, Separator, OpenImageInNewWindow,
          DownloadImage, CopyImage, CopyImageAddress},
         {LinkDestination::BusinessPage},
         {OpenLink, CopyLink, Separator, DownloadImage, CopyImage, CopyImageAddress}},
        {"the plain page reloads only", page, {}, {Reload}},
        {"a text field with a misspelt word keeps the corrections and editing", misspelt, {}, misspelt},
        {"the inspector only when allowed",
         {Copy, Separator, InspectElement},
         {LinkDestination::None, false},
         {Copy}},
        {"the inspector when allowed",
         {Copy, Separator, InspectElement},
         {LinkDestination::None, true},
         {Copy, Separator, InspectElement}},
        {"frames, video and audio never open in a window",
         {OpenFrameInNewWindow, OpenVideoInNewWindow, OpenAudioInNewWindow, Other},
         {},
         {Other}},
        {"separators only between items, one at a time",
         {Separator, GoBack, Separator, Copy, Separator, GoForward, Separator, Stop, Paste, Separator, Stop,
          Separator},
         {},
         {Copy, Separator, Paste}},
        {"nothing left, nothing shown", {GoBack, Separator, GoForward, Stop}, {}, {}},
    };
    for (const auto& example : cases)
        EXPECT_EQ(itemsOf(trimContextMenu(example.engine, example.hit)), example.kept) << example.what;
}

TEST(ContextMenuPolicy, EachKeptItemNamesTheEngineItemItStandsFor) {
    // Position 0 is a leading separator and position 2 a new-window item, so both are dropped.
    const Items engine{Separator, OpenLink, OpenLinkInNewWindow, DownloadLink, Separator,
                       Separator, CopyLink};
    // The number is the item's index in the engine's list, counted before trimming.
    // OpenLinkInBrowser is not in that list: it replaces OpenLink and carries its index, 1. Of the
    // two adjacent separators the first is kept, hence 4 and not 5.
    const std::vector<TrimmedItem> expected{
        {OpenLinkInBrowser, 1}, {DownloadLink, 3}, {Separator, 4}, {CopyLink, 6}};
    EXPECT_EQ(trimContextMenu(engine, {LinkDestination::OtherSite}), expected);
}

} // namespace
