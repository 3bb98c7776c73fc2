#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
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
    using Exists = std::function<bool(const std::filesystem::path&)>;

    // Chooses and records the destination of download `id` in `folder`.
    std::filesystem::path decide(Id id, const std::filesystem::path& folder, std::string_view suggested,
                                 const Exists& exists);
    // The destination to open, if the download was given one; the entry is gone afterwards.
    std::optional<std::filesystem::path> finished(Id id);
    void failed(Id id);

    bool running(Id id) const { return destinations_.contains(id); }
    std::size_t size() const { return destinations_.size(); }

private:
    std::map<Id, std::filesystem::path> destinations_;
};

} // namespace halvio::web
