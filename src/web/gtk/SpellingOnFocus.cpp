/*
 * Puts off spell checking until a page focuses a field that wants it. The constructor adds
 * watchFocus to one content manager; the script's message reaches fieldFocused, which turns
 * checking on in the default web context and withdraws the script. Instances share that context,
 * so one may find spelling already turned on through another.
 */
#include "web/gtk/SpellingOnFocus.h"

#include "web/gtk/SpellChecking.h"

#include <string>
#include <utility>

namespace halvio::web::gtk {

namespace {

// The script's world, which the page cannot reach, and the handler it tells (named in the script).
constexpr const char* worldName = "halvio-spelling";
constexpr const char* messageHandlerName = "halvioSpelling";

// The field itself, inside any shadow tree; a field that asks for no spelling does not count.
constexpr const char* watchFocus = R"(
(() => {
  const textTypes = ['text', 'search', 'email', 'url', 'tel'];
  const checked = field => field instanceof Element && field.spellcheck !== false &&
    (field.isContentEditable || field.localName === 'textarea' ||
     (field.localName === 'input' && textTypes.includes(field.type)));
  const focused = event => {
    if (!checked(event.composedPath()[0] || event.target))
      return;
    removeEventListener('focusin', focused, true);
    window.webkit.messageHandlers.halvioSpelling.postMessage(null);
  };
  addEventListener('focusin', focused, true);
})();
)";

bool spellingOn() {
    return webkit_web_context_get_spell_checking_enabled(webkit_web_context_get_default());
}

} // namespace

SpellingOnFocus::SpellingOnFocus(WebKitUserContentManager* contentManager) : contentManager_(contentManager) {
    // Nothing is registered then, and script_ stays null, which tells the destructor there is
    // nothing to undo.
    if (spellingOn())
        return;
    webkit_user_content_manager_register_script_message_handler(contentManager_, messageHandlerName,
                                                                worldName);
    // The detail after `::` limits the signal to messages for this handler.
    g_signal_connect(contentManager_, (std::string("script-message-received::") + messageHandlerName).c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue*, gpointer self) {
                         static_cast<SpellingOnFocus*>(self)->fieldFocused();
                     }),
                     this);
    // Runs before the page's own scripts, so a field focused during loading is seen too, in frames
    // as well.
    script_ = webkit_user_script_new_for_world(watchFocus, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, worldName,
                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(contentManager_, script_);
    watching_ = true;
}

SpellingOnFocus::~SpellingOnFocus() {
    if (script_ == nullptr)
        return;
    // contentManager_ is held without a reference of its own, so when a script was added the
    // manager must still be alive here.
    g_signal_handlers_disconnect_by_data(contentManager_, this);
    webkit_user_content_manager_unregister_script_message_handler(contentManager_, messageHandlerName,
                                                                  worldName);
    stopWatching();
    webkit_user_script_unref(script_);
}

void SpellingOnFocus::fieldFocused() {
    // Every document that got the script reports for itself, so several messages can arrive; later
    // ones find spelling on.
    if (!spellingOn())
        enableSpellChecking(webkit_web_context_get_default());
    // Pages loaded from now on need not watch.
    stopWatching();
}

void SpellingOnFocus::stopWatching() {
    // The exchange lets the script be removed once: after a focus, the destructor's call does
    // nothing.
    if (std::exchange(watching_, false))
        webkit_user_content_manager_remove_script(contentManager_, script_);
}

} // namespace halvio::web::gtk
