/*
 * Works out the number of the current match from the search's events, since steps and the page's
 * count can come in either order. Steps taken before the count gather in `early_`, and the first
 * count turns them into a position. Outside a search, results and counts are ignored.
 */
#include "web/FindMatches.h"

namespace halvio::web {

namespace {

bool countable(std::optional<unsigned> total) {
    return total && *total > 0 && *total <= FindMatches::countedUpTo;
}

} // namespace

void FindMatches::searched() {
    *this = {};
    searching_ = true;
}

void FindMatches::cleared() {
    *this = {};
}

void FindMatches::found() {
    if (searching_)
        notFound_ = false;
}

void FindMatches::notFound() {
    if (searching_)
        notFound_ = true;
}

void FindMatches::counted(unsigned total) {
    if (!searching_)
        return;
    const bool first = !total_;
    total_ = total;
    // A count overrules an earlier found() or notFound().
    notFound_ = total == 0;
    if (!countable(total_))
        return;
    if (first) {
        const long count = static_cast<long>(total);
        // `early_` can be negative and % keeps its sign, hence the added count. One step back
        // among 3 matches: -1 % 3 is -1, plus 3 is 2, so the current match is 3, the last.
        current_ = static_cast<unsigned>(((early_ % count) + count) % count) + 1;
        early_ = 0;
    } else if (current_ > total) {
        // A later count keeps the position unless the matches became fewer than that.
        current_ = total;
    }
}

void FindMatches::next() {
    if (searching_ && !total_ && !notFound_)
        ++early_;
    else if (countable(total_) && !noResults())
        current_ = current_ % *total_ + 1;
}

void FindMatches::previous() {
    if (searching_ && !total_ && !notFound_)
        --early_;
    else if (countable(total_) && !noResults())
        current_ = current_ == 1 ? *total_ : current_ - 1;
}

bool FindMatches::noResults() const {
    return searching_ && (notFound_ || total_ == 0u);
}

std::string FindMatches::text() const {
    if (!searching_)
        return {};
    if (noResults())
        return "No results";
    if (!total_)
        return {};
    if (*total_ > countedUpTo)
        return "More than " + std::to_string(countedUpTo);
    return std::to_string(current_) + " of " + std::to_string(*total_);
}

std::optional<unsigned> FindMatches::current() const {
    if (!countable(total_) || noResults())
        return std::nullopt;
    return current_;
}

} // namespace halvio::web
