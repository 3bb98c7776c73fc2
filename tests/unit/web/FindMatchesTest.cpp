/*
 * Drives FindMatches, which turns a search engine's reports and the user's steps into a status
 * text, through scripts of short event codes. run applies one event at a time and records the text
 * after each, so a case compares the whole course and not only the end. Counts and steps may come
 * in either order after a search, and reports that arrive after cleared leave the text empty.
 */
#include "web/FindMatches.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using halvio::web::FindMatches;

namespace {

// Runs `events` (s = searched, c<n> = counted n, f = found, x = not found, n = next, p = previous,
// e = cleared) and gives the text after each.
std::vector<std::string> run(FindMatches& matches, const std::vector<std::string>& events) {
    std::vector<std::string> texts;
    // An unknown letter changes nothing but still adds a text, so events and texts keep the same
    // length.
    for (const auto& event : events) {
        switch (event[0]) {
        case 's':
            matches.searched();
            break;
        case 'c':
            matches.counted(static_cast<unsigned>(std::stoul(event.substr(1))));
            break;
        case 'f':
            matches.found();
            break;
        case 'x':
            matches.notFound();
            break;
        case 'n':
            matches.next();
            break;
        case 'p':
            matches.previous();
            break;
        case 'e':
            matches.cleared();
            break;
        }
        texts.push_back(matches.text());
    }
    return texts;
}

TEST(FindMatches, TheCurrentMatchStepsAndWrapsAsTheSearchDoes) {
    struct Case {
        const char* what;
        std::vector<std::string> events;
        std::vector<std::string> texts;
    };
    // Steps taken before the count are kept and applied when it arrives: two next steps from 1
    // give 3 of 3, and one previous step wraps from 1 to 3. A recount below the current match
    // pulls it down to the new last one, from 3 of 3 to 2 of 2. The largest 32-bit unsigned value
    // shows as a text with no position, which stepping leaves as it is.
    const Case cases[] = {
        {"a new search starts at the first",
         {"s", "f", "c3", "n", "n", "n", "p"},
         {"", "", "1 of 3", "2 of 3", "3 of 3", "1 of 3", "3 of 3"}},
        {"back from the first wraps to the last", {"s", "c3", "p", "p"}, {"", "1 of 3", "3 of 3", "2 of 3"}},
        {"one match stays the first", {"s", "c1", "n", "p"}, {"", "1 of 1", "1 of 1", "1 of 1"}},
        {"a text not there", {"s", "x", "c0", "n"}, {"", "No results", "No results", "No results"}},
        {"a count of none alone", {"s", "c0"}, {"", "No results"}},
        {"a new text starts over", {"s", "c3", "n", "s", "c2"}, {"", "1 of 3", "2 of 3", "", "1 of 2"}},
        {"a text found after none", {"s", "x", "s", "f", "c2"}, {"", "No results", "", "", "1 of 2"}},
        {"steps before the count count once it comes", {"s", "n", "n", "c3"}, {"", "", "", "3 of 3"}},
        {"and wrap", {"s", "p", "c3"}, {"", "", "3 of 3"}},
        {"a recount of fewer keeps the current in range",
         {"s", "c3", "n", "n", "c2"},
         {"", "1 of 3", "2 of 3", "3 of 3", "2 of 2"}},
        {"too many to count", {"s", "c4294967295", "n"}, {"", "More than 1000", "More than 1000"}},
        {"an emptied text says nothing", {"s", "c3", "e", "n", "c3"}, {"", "1 of 3", "", "", ""}},
        {"the engine's answers after emptying are dropped", {"s", "e", "x", "f"}, {"", "", "", ""}},
    };
    for (const auto& c : cases) {
        FindMatches matches;
        EXPECT_EQ(run(matches, c.events), c.texts) << c.what;
    }
}

TEST(FindMatches, NoResultsIsItsOwnState) {
    FindMatches matches;
    EXPECT_FALSE(matches.noResults()) << "before any search";
    matches.searched();
    EXPECT_FALSE(matches.noResults()) << "while the engine looks";
    matches.notFound();
    EXPECT_TRUE(matches.noResults());
    // No match means no position at all, not a position of 0.
    EXPECT_EQ(matches.current(), std::nullopt);
    matches.searched();
    matches.counted(2);
    EXPECT_FALSE(matches.noResults());
    EXPECT_EQ(matches.current(), 1u);
}

} // namespace
