#include "text/Unicode.h"

#include <gtest/gtest.h>

using namespace halvio::text;

TEST(Unicode, GraphemeCountCountsWhatAPersonSees) {
    const std::vector<std::pair<std::string, std::size_t>> cases{
        {"", 0},
        {"abc", 3},
        {"e\u0301", 1},                                    // combining acute
        {"\U0001F44D\U0001F3FD", 1},                       // thumbs up with skin tone
        {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 1}, // family (zero-width joiners)
        {"\U0001F1E9\U0001F1EA", 1},                       // flag
        {"\r\n", 1},
        {"한국어", 3},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(graphemeCount(text), count) << text;
    EXPECT_EQ(graphemeCount("ab\xff"), std::nullopt);
}

TEST(Unicode, ValidUtf8) {
    EXPECT_TRUE(isValidUtf8("plain ключ 🔑"));
    for (const std::string bad : {"\xff", "\xc3", "\xed\xa0\x80" /* surrogate */, "\xc0\xaf" /* overlong */})
        EXPECT_FALSE(isValidUtf8(bad));
}

TEST(Unicode, TrimsWhiteSpaceAndLineBreaksOnlyAtTheEnds) {
    EXPECT_EQ(trimWhitespaceAndNewlines(" \t\r\n\u00a0\u2028\u3000 a b\u00a0\n\u0085"), "a b");
    EXPECT_EQ(trimWhitespaceAndNewlines("\u200b x"), "\u200b x") << "zero-width space is not white space";
    EXPECT_EQ(trimWhitespaceAndNewlines("   "), "");
    EXPECT_EQ(trimWhitespaceAndNewlines("\xff "), "\xff");
}
