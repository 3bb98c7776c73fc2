#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvio::web {

// The dictionary taken when none of the user's languages has one.
inline constexpr std::string_view fallbackSpellingLanguage = "en_US";

// The dictionaries that check the spelling in page fields, in the order of the user's languages.
// `localeNames` is the desktop's list of the user's locales, most wanted first, with encodings
// and variants ("en_GB.UTF-8", "en_GB", "en.UTF-8", "en", "C"); `installed` names the
// dictionaries there are ("en_US", "de_DE"). A locale with a country takes only its own
// dictionary; a bare language takes one of its dictionaries unless one is taken already, since
// two spellings of one language would let the mistakes of either pass. Each is named once; the
// fallback when nothing matches.
std::vector<std::string> spellingLanguages(const std::vector<std::string>& localeNames,
                                           const std::vector<std::string>& installed);

} // namespace halvio::web
