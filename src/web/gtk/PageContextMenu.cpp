/*
 * Rebuilds the engine's context menu to the program's rules. hitOf gathers the facts about the
 * clicked spot. trimMenu names each engine item through itemOf, lets trimContextMenu choose from
 * those names, then empties the menu and refills it in place. Kept items are the engine's own
 * objects put back; only the link entry that leaves the program is built here, by
 * openInBrowserItem.
 */
#include "web/gtk/PageContextMenu.h"

#include <array>
#include <utility>
#include <vector>

namespace halvio::web::gtk {

namespace {

// itemOf searches this from the top. The 29 has to follow the rows: one row more does not compile,
// one fewer leaves a zero-filled pair at the end.
constexpr std::array<std::pair<WebKitContextMenuAction, MenuItem>, 29> stockItems = {{
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, MenuItem::OpenLink},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW, MenuItem::OpenLinkInNewWindow},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, MenuItem::DownloadLink},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, MenuItem::CopyLink},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW, MenuItem::OpenImageInNewWindow},
    {WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK, MenuItem::DownloadImage},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, MenuItem::CopyImage},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD, MenuItem::CopyImageAddress},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW, MenuItem::OpenFrameInNewWindow},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW, MenuItem::OpenVideoInNewWindow},
    {WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW, MenuItem::OpenAudioInNewWindow},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, MenuItem::GoBack},
    {WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, MenuItem::GoForward},
    {WEBKIT_CONTEXT_MENU_ACTION_STOP, MenuItem::Stop},
    {WEBKIT_CONTEXT_MENU_ACTION_RELOAD, MenuItem::Reload},
    {WEBKIT_CONTEXT_MENU_ACTION_CUT, MenuItem::Cut},
    {WEBKIT_CONTEXT_MENU_ACTION_COPY, MenuItem::Copy},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE, MenuItem::Paste},
    {WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, MenuItem::PasteAsPlainText},
    {WEBKIT_CONTEXT_MENU_ACTION_DELETE, MenuItem::Delete},
    {WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, MenuItem::SelectAll},
    {WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, MenuItem::InsertEmoji},
    {WEBKIT_CONTEXT_MENU_ACTION_UNICODE, MenuItem::Unicode},
    {WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, MenuItem::SpellingGuess},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND, MenuItem::NoGuessesFound},
    {WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, MenuItem::IgnoreSpelling},
    {WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING, MenuItem::LearnSpelling},
    {WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, MenuItem::InspectElement},
    {WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION, MenuItem::Other},
}};

MenuItem itemOf(WebKitContextMenuItem* item) {
    // Asked first, since the engine gives separators the stock action NO_ACTION, which the table
    // would turn into Other.
    if (webkit_context_menu_item_is_separator(item))
        return MenuItem::Separator;
    const auto action = webkit_context_menu_item_get_stock_action(item);
    for (const auto& [stock, named] : stockItems) {
        if (stock == action)
            return named;
    }
    // An action without a row, such as a custom one, is treated like NO_ACTION.
    return MenuItem::Other;
}

WebKitContextMenuItem* openInBrowserItem(std::function<void()> openInBrowser) {
    GSimpleAction* action = g_simple_action_new(openInBrowserActionName, nullptr);
    // The callback moves to the heap and belongs to the signal connection: the destroy notify
    // deletes it when the action goes, so it lasts as long as the entry can be chosen.
    g_signal_connect_data(
        action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer open) {
            (*static_cast<std::function<void()>*>(open))();
        }),
        new std::function<void()>(std::move(openInBrowser)),
        +[](gpointer open, GClosure*) { delete static_cast<std::function<void()>*>(open); }, GConnectFlags{});
    // The engine's own label for opening a link.
    auto* item = webkit_context_menu_item_new_from_gaction(G_ACTION(action), "_Open Link", nullptr);
    // The item holds its own reference to the action, so the local one is dropped.
    g_object_unref(action);
    return item;
}

} // namespace

ContextMenuHit hitOf(WebKitHitTestResult* hit, std::string_view businessHost, bool inspectorAllowed) {
    ContextMenuHit facts;
    facts.inspectorAllowed = inspectorAllowed;
    // Off a link, `facts.link` keeps its default. A link without an address is judged as an empty
    // string.
    if (webkit_hit_test_result_context_is_link(hit)) {
        const char* link = webkit_hit_test_result_get_link_uri(hit);
        facts.link = destinationOfLink(link != nullptr ? link : "", businessHost);
    }
    return facts;
}

void trimMenu(WebKitContextMenu* menu, const ContextMenuHit& hit, std::function<void()> openInBrowser) {
    // The two lists run in parallel, so an index into one fits the other. With link, separator and
    // reload in the menu, a kept entry whose `source` is 2 puts reload back.
    std::vector<WebKitContextMenuItem*> engineItems;
    std::vector<MenuItem> items;
    for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr; entry = entry->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
        // Emptying the menu drops its references; without this one the items could be gone before
        // they are appended again.
        engineItems.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item)));
        items.push_back(itemOf(item));
    }
    webkit_context_menu_remove_all(menu);
    for (const auto& kept : trimContextMenu(items, hit)) {
        // This entry is made anew, so its `source` is not read.
        if (kept.item == MenuItem::OpenLinkInBrowser)
            webkit_context_menu_append(menu, openInBrowserItem(openInBrowser));
        else
            webkit_context_menu_append(menu, engineItems[kept.source]);
    }
    // Kept items now live by the menu's reference; the dropped ones lose the one taken above.
    for (auto* item : engineItems)
        g_object_unref(item);
}

} // namespace halvio::web::gtk
