#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace halvio::text {

// Unicode facts about UTF-8 text, from ICU.

// Number of user-perceived characters (extended grapheme clusters) in UTF-8 text;
// nothing when the text is not valid UTF-8.
std::optional<std::size_t> graphemeCount(std::string_view utf8);

bool isValidUtf8(std::string_view bytes);

// Drops white space and line breaks (Unicode separators, tab to carriage return, next line) from
// both ends. Invalid UTF-8 at an end is kept.
std::string_view trimWhitespaceAndNewlines(std::string_view utf8);

} // namespace halvio::text
