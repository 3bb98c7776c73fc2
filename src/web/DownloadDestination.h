#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace halvio::web {

// The name given when the engine suggests none (or only "." or "..").
inline constexpr std::string_view fallbackDownloadName = "Halvio file";
// The longest file name Linux file systems take is 255 bytes, and the engine first writes to the
// name with ".wkdownload" added.
inline constexpr std::size_t maxDownloadNameBytes = 255 - std::string_view(".wkdownload").size();
// A longer "extension" is part of the name, not a type worth keeping whole when the name is cut.
inline constexpr std::size_t maxKeptExtensionBytes = 64;
// Numbered names tried before the folder counts as full.
inline constexpr unsigned long maxDownloadNumber = 9999;

// What is at a path a download might take.
enum class Place {
    Free,
    Taken,
    // The file system could not tell (no access, the folder is not one): nothing can be saved here.
    Unusable,
};
using PlaceProbe = std::function<Place(const std::filesystem::path&)>;

// The suggested name reduced to one path component that the file system takes: cut to
// maxDownloadNameBytes at a character boundary, keeping a short extension.
std::string downloadName(std::string_view suggested);

// The first free place in `folder` for the name: "report.pdf", then "report 2.pdf",
// "report 3.pdf"…; only the last extension is split off. Nothing when the probe finds the folder
// unusable or no numbered name up to maxDownloadNumber is free.
std::optional<std::filesystem::path> destinationFor(const std::filesystem::path& folder,
                                                    std::string_view suggested, const PlaceProbe& probe);

} // namespace halvio::web
