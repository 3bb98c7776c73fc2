/*
 * Gives each running download a file of its own by keeping the chosen destinations by id: decide()
 * adds an entry, and finished() or failed() removes it, which frees the path again.
 */
#include "web/Downloads.h"

#include "web/DownloadDestination.h"

#include <algorithm>

namespace halvio::web {

std::filesystem::path Downloads::decide(Id id, const std::filesystem::path& folder,
                                        std::string_view suggested, const Exists& exists) {
    // The download's own earlier choice goes first; otherwise deciding twice for one id would find
    // "report.pdf" taken by itself and give "report 2.pdf".
    destinations_.erase(id);
    const auto chosen = [this](const std::filesystem::path& path) {
        return std::any_of(destinations_.begin(), destinations_.end(),
                           [&](const auto& entry) { return entry.second == path; });
    };
    auto destination = destinationFor(
        folder, suggested, [&](const std::filesystem::path& path) { return chosen(path) || exists(path); });
    destinations_[id] = destination;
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
