#include "web/DownloadDestination.h"

namespace halvio::web {

namespace {

bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// At most `limit` bytes of `text`, not splitting a UTF-8 character.
std::string_view cutToBytes(std::string_view text, std::size_t limit) {
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && continuesCharacter(text[end]))
        --end;
    // Not UTF-8 after all: bytes are all the file system knows.
    return text.substr(0, end > 0 ? end : limit);
}

struct SplitName {
    std::string base;
    // With its full stop; empty when there is none.
    std::string extension;
};

// The extension is what follows the last full stop, unless the name starts with it (".bashrc" has
// none) or ends with it.
SplitName split(std::string_view name) {
    const auto dot = name.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot != 0 && dot + 1 < name.size() &&
                              name.size() - dot - 1 <= maxKeptExtensionBytes;
    if (!hasExtension)
        return {std::string(name), {}};
    return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

// The base cut so that base, suffix and extension together fit one file name.
std::string fitted(const SplitName& name, std::string_view suffix) {
    const std::size_t room = maxDownloadNameBytes - suffix.size() - name.extension.size();
    return std::string(cutToBytes(name.base, room)) + std::string(suffix) + name.extension;
}

std::string wholeName(std::string_view suggested) {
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

} // namespace

std::string downloadName(std::string_view suggested) {
    return fitted(split(wholeName(suggested)), {});
}

std::optional<std::filesystem::path> destinationFor(const std::filesystem::path& folder,
                                                    std::string_view suggested, const PlaceProbe& probe) {
    const auto name = split(wholeName(suggested));
    for (unsigned long n = 1; n <= maxDownloadNumber; ++n) {
        const auto candidate = folder / fitted(name, n == 1 ? std::string{} : " " + std::to_string(n));
        switch (probe(candidate)) {
        case Place::Free:
            return candidate;
        case Place::Taken:
            break;
        case Place::Unusable:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace halvio::web
