#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace halvio::web {

// The items of the engine's context menu, by what they do. `OpenLinkInBrowser` is the program's
// own; everything the rules do not name (fonts, media controls, input methods) is `Other`.
enum class MenuItem {
    Separator,
    OpenLink,
    OpenLinkInBrowser,
    OpenLinkInNewWindow,
    DownloadLink,
    CopyLink,
    OpenImageInNewWindow,
    DownloadImage,
    CopyImage,
    CopyImageAddress,
    OpenFrameInNewWindow,
    OpenVideoInNewWindow,
    OpenAudioInNewWindow,
    GoBack,
    GoForward,
    Stop,
    Reload,
    Cut,
    Copy,
    Paste,
    PasteAsPlainText,
    Delete,
    SelectAll,
    InsertEmoji,
    Unicode,
    SpellingGuess,
    NoGuessesFound,
    IgnoreSpelling,
    LearnSpelling,
    InspectElement,
    Other,
};

// Where a link leads when it is clicked.
enum class LinkDestination {
    None,
    // A page of the business: it loads in place.
    BusinessPage,
    // Content of the page itself (data:, blob:), which loads in place too.
    PageContent,
    // A page of another site: handed to the browser.
    OtherSite,
    // An application's address (mail, phone, maps): handed to the desktop.
    Application,
    // An address that never opens (a file, a script).
    Nowhere,
};

// What was under the pointer, as far as the menu cares.
struct ContextMenuHit {
    LinkDestination link = LinkDestination::None;
    // The user asked for the web inspector and the views have it.
    bool inspectorAllowed = false;
    // The page marks the link as a download (`<a download>`).
    bool linkIsDownload = false;
};

struct TrimmedItem {
    MenuItem item;
    // The engine's item it keeps or stands in for.
    std::size_t source;

    friend bool operator==(const TrimmedItem&, const TrimmedItem&) = default;
};

// A click's rules decide where a link leads.
LinkDestination destinationOfLink(std::string_view address, std::string_view businessHost);

// The engine's menu cut to one window of one business: nothing opens another window or walks the
// page's history, a link that leaves opens in the browser as a click would, a download of a link
// is offered only for a file from elsewhere or a link the page marks as a download, the inspector
// only when allowed. Separators are
// kept only between items.
std::vector<TrimmedItem> trimContextMenu(const std::vector<MenuItem>& items, const ContextMenuHit& hit);

} // namespace halvio::web
