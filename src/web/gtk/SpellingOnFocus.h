#pragma once

#include <webkit/webkit.h>

namespace halvio::web::gtk {

// Spelling's dictionaries take megabytes of the program's memory and tens of milliseconds to load:
// they load when a page first focuses a field whose words are checked (a text input, a text area,
// editable content), not before. A script in a world of its own, which the page cannot reach,
// tells of that focus once; from then on spelling stays on for the rest of the run.
class SpellingOnFocus {
public:
    explicit SpellingOnFocus(WebKitUserContentManager* contentManager);
    ~SpellingOnFocus();
    SpellingOnFocus(const SpellingOnFocus&) = delete;
    SpellingOnFocus& operator=(const SpellingOnFocus&) = delete;

private:
    void fieldFocused();
    void stopWatching();

    WebKitUserContentManager* contentManager_;
    WebKitUserScript* script_ = nullptr;
    bool watching_ = false;
};

} // namespace halvio::web::gtk
