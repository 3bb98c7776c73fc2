#pragma once

#include "web/DownloadDestination.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>

namespace halvio::web {

// The running downloads of one screen and where each is saved. A destination chosen for a
// running download counts as taken, so two downloads of one name started together never share a
// file (nothing is on disk for either until the engine writes).
class Downloads {
public:
    using Id = std::uintptr_t;

    // Chooses and records the destination of download `id`: in `folder`, else in `fallback`;
    // nothing (and no record) when neither has a place for it.
    std::optional<std::filesystem::path> decide(Id id, const std::filesystem::path& folder,
                                                const std::filesystem::path& fallback,
                                                std::string_view suggested, const PlaceProbe& probe);
    // The destination to open, if the download was given one; the entry is gone afterwards.
    std::optional<std::filesystem::path> finished(Id id);
    void failed(Id id);

    bool running(Id id) const { return destinations_.contains(id); }
    std::size_t size() const { return destinations_.size(); }

private:
    std::map<Id, std::filesystem::path> destinations_;
};

} // namespace halvio::web
