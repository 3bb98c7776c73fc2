/*
 * Chooses the spell checking languages by putting the user's language names and the tags of the
 * installed dictionaries through spellingLanguages, and hands the outcome to a web context.
 */
#include "web/gtk/SpellChecking.h"

#include "web/SpellingLanguages.h"

#include <enchant.h>

namespace halvio::web::gtk {

std::vector<std::string> installedDictionaries() {
    std::vector<std::string> tags;
    // Only lists the dictionaries; none is loaded (a few milliseconds).
    EnchantBroker* broker = enchant_broker_init();
    if (broker == nullptr)
        return tags;
    enchant_broker_list_dicts(
        broker,
        +[](const char* tag, const char*, const char*, const char*, void* found) {
            // The tag is copied, so the list stays good after the broker is freed.
            static_cast<std::vector<std::string>*>(found)->emplace_back(tag);
        },
        &tags);
    enchant_broker_free(broker);
    return tags;
}

void enableSpellChecking(WebKitWebContext* context) {
    // Worked out on the first call only: a dictionary installed later goes unnoticed in this run.
    static const std::vector<std::string> languages = [] {
        std::vector<std::string> names;
        for (const char* const* name = g_get_language_names(); *name != nullptr; ++name)
            names.emplace_back(*name);
        return spellingLanguages(names, installedDictionaries());
    }();
    std::vector<const char*> list;
    for (const auto& language : languages)
        list.push_back(language.c_str());
    // The engine reads the list up to this null.
    list.push_back(nullptr);
    webkit_web_context_set_spell_checking_languages(context, list.data());
    webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

} // namespace halvio::web::gtk
