// Names the web engine suggests for downloads, saved into a folder that already holds files.
//
// Input: the suggested name, then the names already in the folder, one a line; the first byte
// also says how many of the first places looked at are busy for another reason (a file that
// appears meanwhile), the second whether the next place reports an error.

#include "FuzzCheck.h"
#include "web/DownloadDestination.h"
#include "web/Downloads.h"

#include <set>

using halvio::fuzz::require;
using halvio::web::Place;
namespace fs = std::filesystem;

namespace {

const fs::path folder = "/nonexistent/Downloads";
const fs::path fallback = "/nonexistent/tmp";

std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto end = text.find('\n');
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return parts;
        text.remove_prefix(end + 1);
    }
}

void checkInFolder(const fs::path& destination) {
    require(destination.parent_path() == folder, "a download lands directly in its folder");
    const auto name = destination.filename().string();
    require(!name.empty() && name != "." && name != ".." && folder / name == destination,
            "a download is one file of the folder");
    require(name.find('\0') == std::string::npos && name.find('/') == std::string::npos,
            "a name is one path component");
    require(name.size() <= halvio::web::maxDownloadNameBytes, "a name fits the file system");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = halvio::fuzz::text(data, size);
    const std::size_t busy = input.empty() ? 0 : static_cast<unsigned char>(input.front()) % 16;
    const auto parts = lines(input);
    const auto suggested = parts.front();
    std::set<fs::path> existing;
    for (std::size_t i = 1; i < parts.size(); ++i)
        existing.insert(folder / std::string(parts[i]));

    // The byte after the first also says whether a place past the busy ones reports an error.
    const bool failsAfterBusy = size > 1 && (data[1] & 1) != 0;
    std::vector<fs::path> asked;
    const auto probe = [&](const fs::path& path) {
        asked.push_back(path);
        if (asked.size() <= busy || existing.contains(path))
            return Place::Taken;
        return failsAfterBusy ? Place::Unusable : Place::Free;
    };
    const auto destination = halvio::web::destinationFor(folder, suggested, probe);
    require(!asked.empty() && asked.size() <= halvio::web::maxDownloadNumber, "the search is bounded");
    std::set<fs::path> distinct(asked.begin(), asked.end());
    require(distinct.size() == asked.size(), "each place is looked at once");
    if (failsAfterBusy) {
        require(!destination, "an error ends the search without a place");
        return 0;
    }
    require(destination.has_value(), "a free place is found");
    checkInFolder(*destination);
    require(asked.back() == *destination, "the destination is the free place found");
    require(!existing.contains(*destination), "a download never replaces a file");
    require(asked.front() == folder / halvio::web::downloadName(suggested), "the suggested name comes first");
    const auto name = asked.front().filename().string();
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0 && dot + 1 < name.size() &&
        name.size() - dot - 1 <= halvio::web::maxKeptExtensionBytes)
        for (const auto& place : asked)
            require(place.filename().string().ends_with(name.substr(dot)),
                    "a numbered name keeps its extension");

    // Two downloads of the same name at once never share a file, and each hands back its own.
    halvio::web::Downloads downloads;
    const auto inFolder = [&](const fs::path& path) {
        return existing.contains(path) ? Place::Taken : Place::Free;
    };
    const auto first = downloads.decide(1, folder, fallback, suggested, inFolder);
    const auto second = downloads.decide(2, folder, fallback, suggested, inFolder);
    require(first && second, "running downloads find places");
    checkInFolder(*first);
    checkInFolder(*second);
    require(first != second && !existing.contains(*first) && !existing.contains(*second),
            "running downloads get places of their own");
    require(downloads.finished(2) == second && downloads.finished(1) == first && downloads.size() == 0,
            "a finished download hands back its place once");
    return 0;
}
