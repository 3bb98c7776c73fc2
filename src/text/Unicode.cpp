/*
 * Checks, trims, classifies, lower-cases and splits UTF-8 text with ICU. Trimming and splitting
 * return views into the caller's bytes, which must outlive them; lower-casing goes through a
 * UTF-16 string and returns a copy. Malformed text is not repaired: lower-casing and splitting ask
 * isValidUtf8() first, and trimming stops at a malformed sequence.
 */
#include "text/Unicode.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace halvio::text {

// U8_NEXT moves offset past one sequence and gives a negative code point for a malformed one, such
// as a truncated end. Empty text is valid.
bool isValidUtf8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t offset = 0;
    while (offset < length) {
        UChar32 codePoint = 0;
        U8_NEXT(data, offset, length, codePoint);
        if (codePoint < 0)
            return false;
    }
    return true;
}

namespace {

// Tab to carriage return and next line (0x85) are control characters by category, so the separator
// test below would miss them.
bool isWhitespaceOrNewline(UChar32 codePoint) {
    if ((codePoint >= 0x09 && codePoint <= 0x0D) || codePoint == 0x85)
        return true;
    const auto category = u_charType(codePoint);
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}

bool isWhitespace(UChar32 codePoint) {
    return codePoint == 0x09 || u_charType(codePoint) == U_SPACE_SEPARATOR;
}

// For " a " begin moves to 1 and end to 2, leaving one byte. The second scan stops at begin, so
// text of white space alone gives an empty view.
template <typename Drop> std::string_view trimmed(std::string_view utf8, Drop drop) {
    const auto* data = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t begin = 0;
    int32_t end = static_cast<int32_t>(utf8.size());
    while (begin < end) {
        // Stepping a copy leaves begin in front of a code point that is kept.
        int32_t next = begin;
        UChar32 codePoint = 0;
        U8_NEXT(data, next, end, codePoint);
        if (codePoint < 0 || !drop(codePoint))
            break;
        begin = next;
    }
    while (end > begin) {
        int32_t previous = end;
        UChar32 codePoint = 0;
        U8_PREV(data, begin, previous, codePoint);
        if (codePoint < 0 || !drop(codePoint))
            break;
        end = previous;
    }
    return utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

// Negative for empty text as well as for a malformed start, so callers need one check.
UChar32 firstCodePoint(std::string_view utf8) {
    const auto* data = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t offset = 0;
    UChar32 codePoint = -1;
    if (!utf8.empty())
        U8_NEXT(data, offset, static_cast<int32_t>(utf8.size()), codePoint);
    return codePoint;
}

icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

} // namespace

std::string_view trimWhitespaceAndNewlines(std::string_view utf8) {
    return trimmed(utf8, isWhitespaceOrNewline);
}

std::string_view trimWhitespace(std::string_view utf8) {
    return trimmed(utf8, isWhitespace);
}

bool startsNumeric(std::string_view character) {
    const auto codePoint = firstCodePoint(character);
    return codePoint >= 0 && u_getIntPropertyValue(codePoint, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool startsAlphabetic(std::string_view character) {
    const auto codePoint = firstCodePoint(character);
    return codePoint >= 0 && u_hasBinaryProperty(codePoint, UCHAR_ALPHABETIC);
}

std::string lowercased(std::string_view utf8) {
    // The conversion would put replacement characters in place of malformed bytes, so such text
    // leaves first.
    if (!isValidUtf8(utf8))
        return std::string(utf8);
    std::string result;
    toUnicode(utf8).toLower(icu::Locale::getRoot()).toUTF8String(result);
    return result;
}

std::vector<std::string_view> graphemeClusters(std::string_view utf8) {
    std::vector<std::string_view> clusters;
    if (!isValidUtf8(utf8) || utf8.empty())
        return clusters;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return clusters;
    // Break on the UTF-8 text itself, so that boundaries are byte offsets into it.
    UText* text = utext_openUTF8(nullptr, utf8.data(), static_cast<int64_t>(utf8.size()), &status);
    if (U_FAILURE(status))
        return clusters;
    breaks->setText(text, status);
    int32_t start = breaks->first();
    // For "e" and a combining acute accent (1 + 2 bytes) the boundaries are 0 and 3, which gives
    // one view of three bytes.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        clusters.push_back(
            utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
    utext_close(text);
    return clusters;
}

// Validity is checked here because graphemeClusters() gives an empty list for invalid and for
// empty text alike; empty text counts 0.
std::optional<std::size_t> graphemeCount(std::string_view utf8) {
    if (!isValidUtf8(utf8))
        return std::nullopt;
    return graphemeClusters(utf8).size();
}

} // namespace halvio::text
