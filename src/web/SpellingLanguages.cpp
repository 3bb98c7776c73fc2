/*
 * Turns the desktop's locale names into dictionary names in one pass that keeps the user's order.
 * A tag with a country is taken only if it is installed, a bare one goes through `dictionaryOf`,
 * and `take` drops empty and repeated tags. The result is never empty.
 */
#include "web/SpellingLanguages.h"

#include <algorithm>
#include <cctype>

namespace halvio::web {

namespace {

// "en_GB.UTF-8@euro" names the dictionary "en_GB"; "C" and "POSIX" name none.
std::string tagOf(std::string_view localeName) {
    const auto tag = localeName.substr(0, localeName.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX")
        return {};
    return std::string(tag);
}

// "de_DE" gives "de"; a tag without '_' is given back whole.
std::string_view languageOf(std::string_view tag) {
    return tag.substr(0, tag.find('_'));
}

bool contains(const std::vector<std::string>& list, std::string_view tag) {
    return std::find(list.begin(), list.end(), tag) != list.end();
}

// One dictionary of a bare language: its own, the country of the same name (de_DE, fr_FR), the
// fallback when it is of that language, else the first of the language by name.
std::string dictionaryOf(std::string_view language, const std::vector<std::string>& installed) {
    std::string sameCountry = std::string(language) + "_";
    for (const char letter : language)
        sameCountry += static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // With "pt_BR" and "pt_PT" installed, "pt" gives "pt_PT". The views point into `sameCountry`,
    // which has to outlive the loop.
    for (const std::string_view preferred :
         {language, std::string_view(sameCountry),
          languageOf(fallbackSpellingLanguage) == language ? fallbackSpellingLanguage : std::string_view()}) {
        if (!preferred.empty() && contains(installed, preferred))
            return std::string(preferred);
    }
    // Taking the smallest name makes the choice independent of the order of `installed`: "sv"
    // gives "sv_FI" before "sv_SE".
    std::string first;
    for (const auto& tag : installed) {
        if (languageOf(tag) == language && tag.find('_') != std::string::npos &&
            (first.empty() || tag < first))
            first = tag;
    }
    return first;
}

} // namespace

std::vector<std::string> spellingLanguages(const std::vector<std::string>& localeNames,
                                           const std::vector<std::string>& installed) {
    std::vector<std::string> chosen;
    const auto take = [&](std::string tag) {
        if (!tag.empty() && !contains(chosen, tag))
            chosen.push_back(std::move(tag));
    };
    for (const auto& name : localeNames) {
        auto tag = tagOf(name);
        if (tag.empty())
            continue;
        if (tag.find('_') != std::string::npos) {
            if (contains(installed, tag))
                take(std::move(tag));
            continue;
        }
        // Order matters here: "en_GB" then "en" gives only en_GB, while "en" then "en_GB" can give
        // both en_US and en_GB.
        const bool languageTaken = std::any_of(
            chosen.begin(), chosen.end(), [&](const std::string& taken) { return languageOf(taken) == tag; });
        if (!languageTaken)
            take(dictionaryOf(tag, installed));
    }
    if (chosen.empty())
        chosen.emplace_back(fallbackSpellingLanguage);
    return chosen;
}

} // namespace halvio::web
