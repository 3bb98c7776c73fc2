#include "web/DocumentName.h"

#include "web/DownloadDestination.h"

#include <algorithm>
#include <array>
#include <utility>

namespace halvio::web {

namespace {

// The types a page shows in a viewer, with the extension a file of that type is known by.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> extensions{{
    {"application/pdf", ".pdf"},
    {"text/html", ".html"},
    {"application/xhtml+xml", ".xhtml"},
    {"text/plain", ".txt"},
    {"image/png", ".png"},
}};

std::string_view extensionFor(std::string_view mimeType) {
    const auto parameters = mimeType.find(';');
    const auto type = mimeType.substr(0, parameters);
    for (const auto& [known, extension] : extensions) {
        if (type == known)
            return extension;
    }
    return {};
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char a, char b) {
                          return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) ==
                                 (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
                      });
}

// A title is text, not a name: line breaks and tabs become spaces, path separators dashes
// ("Quote 3/4" is one name), and the ends are trimmed.
std::string nameFromTitle(std::string_view title) {
    std::string name;
    for (char c : title)
        name += static_cast<unsigned char>(c) < 0x20 ? ' ' : c == '/' || c == '\\' ? '-' : c;
    const auto first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

} // namespace

std::string documentName(std::string_view suggested, std::string_view mimeType, std::string_view title) {
    std::string name = downloadName(suggested);
    if (suggested.empty() || name == fallbackDownloadName) {
        name = nameFromTitle(title);
        if (name.empty())
            name = "Quote";
    }
    const auto extension = extensionFor(mimeType);
    if (!extension.empty() && !endsWithIgnoringCase(name, extension))
        name += extension;
    return downloadName(name);
}

} // namespace halvio::web
