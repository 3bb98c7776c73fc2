/*
 * Checks how spelling dictionaries are picked from the user's locales and the installed list. Each
 * language yields one dictionary, in the user's order, and en_US is the result when nothing
 * matches, even if it is not installed.
 */
#include "web/SpellingLanguages.h"

#include <gtest/gtest.h>

namespace {

using halvio::web::spellingLanguages;
using List = std::vector<std::string>;

TEST(SpellingLanguages, TheUsersLanguagesInOrderEachOnceElseAmericanEnglish) {
    // Runs from the fullest name to the barest; the closing "C" names no language.
    const List english{"en_GB.UTF-8", "en_GB", "en.UTF-8", "en", "C"};
    // An exact locale wins, then the country spelled like the language (de gives de_DE), then the
    // first by name (pt gives pt_AO, though pt_MZ is listed first). Bare English prefers en_US
    // over the earlier en_AU. Once fr_CH is taken, the bare "fr" does not add fr_FR.
    const struct {
        const char* what;
        List locales;
        List installed;
        List chosen;
    } cases[] = {
        {"the locale's own dictionary", english, {"de_DE", "en_GB", "en_US"}, {"en_GB"}},
        {"another English when the locale's is missing", english, {"de_DE", "en_US"}, {"en_US"}},
        {"one dictionary of a bare language, the fallback's for English",
         {"en", "C"},
         {"en_AU", "en_US", "en_ZA"},
         {"en_US"}},
        {"a language's own country first", {"de.UTF-8", "de"}, {"de_AT", "de_CH", "de_DE"}, {"de_DE"}},
        {"else its first by name", {"pt_BR", "pt"}, {"pt_MZ", "pt_AO"}, {"pt_AO"}},
        {"a dictionary named by the bare language", {"eo"}, {"eo", "en_US"}, {"eo"}},
        {"several languages in the user's order",
         {"fr_CH.UTF-8", "fr_CH", "fr", "de_DE.UTF-8", "de_DE", "de", "C"},
         {"de_DE", "en_US", "fr_CH", "fr_FR"},
         {"fr_CH", "de_DE"}},
        {"encodings and variants name one dictionary once",
         {"de_DE.UTF-8@euro", "de_DE@euro", "de_DE.UTF-8", "de_DE", "de.UTF-8@euro", "de@euro", "de", "C"},
         {"de_DE"},
         {"de_DE"}},
        {"a dictionary listed twice (two spelling engines) is taken once",
         english,
         {"en_GB", "en_GB"},
         {"en_GB"}},
        {"none of the user's languages", {"ja_JP.UTF-8", "ja_JP", "ja", "C"}, {"de_DE", "en_US"}, {"en_US"}},
        {"only the C locale", {"C"}, {"de_DE"}, {"en_US"}},
        {"no dictionary at all", english, {}, {"en_US"}},
        {"nothing of a language matches another that begins alike", {"e"}, {"en_US", "es_ES"}, {"en_US"}},
    };
    for (const auto& example : cases)
        EXPECT_EQ(spellingLanguages(example.locales, example.installed), example.chosen) << example.what;
}

} // namespace
