/*
 * Pins down the text helpers on UTF-8 input: counting and splitting into graphemes, validation,
 * trimming, lower-casing and classifying characters. Each helper is called directly with literals,
 * and no state is shared between tests. Malformed bytes appear in several tests, because each
 * helper answers them in its own way.
 */
#include "text/Unicode.h"

#include <gtest/gtest.h>

using namespace halvio::text;

TEST(Unicode, GraphemeCountCountsWhatAPersonSees) {
    // Expected counts are clusters, not bytes or code points: the family emoji is five code points
    // joined into one, and a carriage return with its line feed is also one.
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
    // Malformed input gives no count at all, which keeps it distinct from the zero of an empty
    // string.
    EXPECT_EQ(graphemeCount("ab\xff"), std::nullopt);
}

TEST(Unicode, ValidUtf8) {
    EXPECT_TRUE(isValidUtf8("plain ключ 🔑"));
    // In order: a byte that never occurs in UTF-8, a lead byte without its continuation, an
    // encoded surrogate, and a two-byte form of a slash.
    for (const std::string bad : {"\xff", "\xc3", "\xed\xa0\x80" /* surrogate */, "\xc0\xaf" /* overlong */})
        EXPECT_FALSE(isValidUtf8(bad));
}

TEST(Unicode, TrimsWhiteSpaceAndLineBreaksOnlyAtTheEnds) {
    EXPECT_EQ(trimWhitespaceAndNewlines(" \t\r\n\u00a0\u2028\u3000 a b\u00a0\n\u0085"), "a b");
    EXPECT_EQ(trimWhitespaceAndNewlines("\u200b x"), "\u200b x") << "zero-width space is not white space";
    EXPECT_EQ(trimWhitespaceAndNewlines("   "), "");
    // The malformed byte is kept, and the space after it is still trimmed.
    EXPECT_EQ(trimWhitespaceAndNewlines("\xff "), "\xff");
}

TEST(Unicode, ClassesComeFromTheFirstCodePointOfACharacter) {
    struct Case {
        const char* character;
        bool numeric;
        bool alphabetic;
    };
    // The two classes are independent: the Roman numeral is in both, the hyphen in neither.
    const std::vector<Case> cases{{"7", true, false},
                                  {"\u0663", true, false} /* Arabic-Indic three */,
                                  {"\u00bd", true, false} /* one half */,
                                  {"\u2167", true, true} /* Roman numeral eight */,
                                  {"a", false, true},
                                  {"\u00e9", false, true},
                                  {"e\u0301", false, true},
                                  {"\u4e2d", false, true},
                                  {"-", false, false},
                                  {"\U0001F600", false, false},
                                  {"", false, false},
                                  {"\xff", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(startsNumeric(c.character), c.numeric) << c.character;
        EXPECT_EQ(startsAlphabetic(c.character), c.alphabetic) << c.character;
    }
}

TEST(Unicode, ClustersLowerCaseAndSpaceTrimming) {
    EXPECT_EQ(graphemeClusters("ae\u0301\U0001F44D\U0001F3FD"),
              (std::vector<std::string_view>{"a", "e\u0301", "\U0001F44D\U0001F3FD"}));
    EXPECT_TRUE(graphemeClusters("a\xff").empty());
    EXPECT_EQ(lowercased("ANN@Example.COM \u00c9\u0130"), "ann@example.com \u00e9i\u0307");
    EXPECT_EQ(trimWhitespace(" \t\u00a0Acme\n \t"), "Acme\n") << "line breaks are not trimmed";
}
