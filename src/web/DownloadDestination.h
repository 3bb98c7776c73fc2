#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace halvio::web {

// The name given when the engine suggests none (or only "." or "..").
inline constexpr std::string_view fallbackDownloadName = "Halvio file";

// The suggested name reduced to one path component, so a download can only land directly in its
// folder.
std::string downloadName(std::string_view suggested);

// The first free place in `folder` for the name: "report.pdf", then "report 2.pdf",
// "report 3.pdf"…; only the last extension is split off. `taken` tells whether something is
// already at a path.
std::filesystem::path destinationFor(const std::filesystem::path& folder, std::string_view suggested,
                                     const std::function<bool(const std::filesystem::path&)>& taken);

} // namespace halvio::web
