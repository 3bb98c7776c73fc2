#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvio::text {

// Unicode facts about UTF-8 text, from ICU.

// Number of user-perceived characters (extended grapheme clusters) in UTF-8 text;
// nothing when the text is not valid UTF-8.
std::optional<std::size_t> graphemeCount(std::string_view utf8);

bool isValidUtf8(std::string_view bytes);

// The user-perceived characters of valid UTF-8 text, in order; invalid text gives none.
std::vector<std::string_view> graphemeClusters(std::string_view utf8);

// Classes of a character, decided by its first code point.
bool startsNumeric(std::string_view character);    // any Unicode numeric type, any script
bool startsAlphabetic(std::string_view character); // the Unicode Alphabetic property

// Locale-independent full lower-casing; invalid UTF-8 comes back unchanged.
std::string lowercased(std::string_view utf8);

// Drops white space (space separators and tabs, not line breaks) from both ends.
std::string_view trimWhitespace(std::string_view utf8);

// Drops white space and line breaks (Unicode separators, tab to carriage return, next line) from
// both ends. Invalid UTF-8 at an end is kept.
std::string_view trimWhitespaceAndNewlines(std::string_view utf8);

} // namespace halvio::text
