/*
 * Remembers where each running download is saved and treats those places as taken when choosing
 * the next. An entry lives from a successful decide until finished or failed removes it.
 */
#include "web/Downloads.h"

#include <algorithm>

namespace halvio::web {

std::optional<std::filesystem::path> Downloads::decide(Id id, const std::filesystem::path& folder,
                                                       const std::filesystem::path& fallback,
                                                       std::string_view suggested, const PlaceProbe& probe) {
    // Goes first so that a second decide for the same id does not find its own old place taken,
    // and leaves no stale record if it fails.
    destinations_.erase(id);
    const auto chosenOrProbed = [&](const std::filesystem::path& path) {
        // With report.pdf already chosen by another download, the search moves on to "report
        // 2.pdf" without probing the disk for the first.
        const bool chosen = std::any_of(destinations_.begin(), destinations_.end(),
                                        [&](const auto& entry) { return entry.second == path; });
        return chosen ? Place::Taken : probe(path);
    };
    auto destination = destinationFor(folder, suggested, chosenOrProbed);
    if (!destination && fallback != folder)
        destination = destinationFor(fallback, suggested, chosenOrProbed);
    if (destination)
        destinations_[id] = *destination;
    return destination;
}

std::optional<std::filesystem::path> Downloads::finished(Id id) {
    const auto found = destinations_.find(id);
    if (found == destinations_.end())
        return std::nullopt;
    auto destination = std::move(found->second);
    destinations_.erase(found);
    return destination;
}

void Downloads::failed(Id id) {
    destinations_.erase(id);
}

} // namespace halvio::web
