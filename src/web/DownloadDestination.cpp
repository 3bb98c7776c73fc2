#include "web/DownloadDestination.h"

namespace halvio::web {

std::string downloadName(std::string_view suggested) {
    // Both separators: a name made on another system may use either.
    const auto lastSeparator = suggested.find_last_of("/\\");
    std::string name(lastSeparator == std::string_view::npos ? suggested
                                                             : suggested.substr(lastSeparator + 1));
    // A NUL would cut the path short where the file system reads it.
    std::erase(name, '\0');
    if (name.empty() || name == "." || name == "..")
        return std::string(fallbackDownloadName);
    return name;
}

std::filesystem::path destinationFor(const std::filesystem::path& folder, std::string_view suggested,
                                     const std::function<bool(const std::filesystem::path&)>& taken) {
    const std::string name = downloadName(suggested);
    auto candidate = folder / name;
    // The extension is what follows the last full stop, unless the name starts with it
    // (".bashrc" has none) or ends with it.
    const auto dot = name.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot != 0 && dot + 1 < name.size();
    const std::string base = hasExtension ? name.substr(0, dot) : name;
    const std::string extension = hasExtension ? name.substr(dot + 1) : std::string{};
    for (unsigned long n = 2; taken(candidate); ++n) {
        std::string numbered = base + " " + std::to_string(n);
        if (!extension.empty())
            numbered += "." + extension;
        candidate = folder / numbered;
    }
    return candidate;
}

} // namespace halvio::web
