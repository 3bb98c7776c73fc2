#include "text/Unicode.h"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace halvio::text {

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
bool isWhitespaceOrNewline(UChar32 codePoint) {
    if ((codePoint >= 0x09 && codePoint <= 0x0D) || codePoint == 0x85)
        return true;
    const auto category = u_charType(codePoint);
    return category == U_SPACE_SEPARATOR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
}
} // namespace

std::string_view trimWhitespaceAndNewlines(std::string_view utf8) {
    const auto* data = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t begin = 0;
    int32_t end = static_cast<int32_t>(utf8.size());
    while (begin < end) {
        int32_t next = begin;
        UChar32 codePoint = 0;
        U8_NEXT(data, next, end, codePoint);
        if (codePoint < 0 || !isWhitespaceOrNewline(codePoint))
            break;
        begin = next;
    }
    while (end > begin) {
        int32_t previous = end;
        UChar32 codePoint = 0;
        U8_PREV(data, begin, previous, codePoint);
        if (codePoint < 0 || !isWhitespaceOrNewline(codePoint))
            break;
        end = previous;
    }
    return utf8.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::optional<std::size_t> graphemeCount(std::string_view utf8) {
    if (!isValidUtf8(utf8))
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        return std::nullopt;
    const auto text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    clusters->setText(text);
    std::size_t count = 0;
    for (auto boundary = clusters->next(); boundary != icu::BreakIterator::DONE; boundary = clusters->next())
        ++count;
    return count;
}

} // namespace halvio::text
