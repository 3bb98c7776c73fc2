#pragma once

#include <optional>
#include <string>

namespace halvio::web {

// What the find bar says of its search: the current match and how many the page has. The engine
// counts matches but never says which one it shows, so the current one is counted here: the
// first for a new search, then one on or back per step, wrapping at the ends as the search does.
class FindMatches {
public:
    // More matches than this are not counted one by one.
    static constexpr unsigned countedUpTo = 1000;

    // A new text is searched for; nothing is known of it yet.
    void searched();
    // The text was emptied: no search, nothing to say.
    void cleared();
    void found();
    void notFound();
    // The page's count for the text; more than `countedUpTo` for "more than that".
    void counted(unsigned total);
    void next();
    void previous();

    bool noResults() const;
    // "2 of 3", "No results", "More than 1000", or empty while there is nothing to say yet.
    std::string text() const;
    std::optional<unsigned> current() const;

private:
    bool searching_ = false;
    bool notFound_ = false;
    std::optional<unsigned> total_;
    unsigned current_ = 1;
    // Steps taken before the count came: the engine moved already, so they count once it comes.
    long early_ = 0;
};

} // namespace halvio::web
