/*
 * Takes a snapshot of a process and its descendants from /proc: one pass over the processes builds
 * a map from parent to children, then a walk from the root collects names and memory. Processes
 * may end meanwhile, so a stat or memory file that can't be read means leaving that figure out,
 * not an error. Totals and text are computed from the stored members, without another look at
 * /proc.
 */
#include "ProcessTree.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace halvio::bench {

namespace {

struct Status {
    pid_t parent;
    char state;
};

// Fields after the name, which is in parentheses and may hold anything.
std::optional<Status> statusOf(const std::filesystem::path& folder) {
    std::ifstream file(folder / "stat");
    std::string line;
    if (!std::getline(file, line))
        return std::nullopt;
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    // From "41 (web (x)) S 40" this leaves " S 40": state S, parent 40.
    std::istringstream rest(line.substr(close + 1));
    Status status{};
    if (!(rest >> status.state >> status.parent))
        return std::nullopt;
    return status;
}

std::string nameOf(pid_t pid) {
    std::error_code error;
    // The link gives the full file name, while comm is cut to 15 characters and serves only where
    // the link can't be read.
    const auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error)
        return exe.filename().string();
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

std::optional<long> pssKbOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    // The first line names the range; the figures follow as "Key:   value kB".
    while (std::getline(file, line)) {
        // stol skips the leading blanks and stops at the unit: "Pss:   5120 kB" gives 5120.
        if (line.rfind("Pss:", 0) == 0)
            return std::stol(line.substr(4));
    }
    return std::nullopt;
}

} // namespace

ProcessTree ProcessTree::of(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const auto status = statusOf(entry.path());
        // A zombie holds no memory any more.
        if (status && status->state != 'Z')
            children.emplace(status->parent, static_cast<pid_t>(std::stol(name)));
    }
    ProcessTree tree;
    std::vector<pid_t> waiting{root};
    while (!waiting.empty()) {
        const pid_t pid = waiting.back();
        waiting.pop_back();
        if (const auto pss = pssKbOf(pid))
            tree.members_.push_back({pid, nameOf(pid), *pss});
        // Followed even when the memory of this process could not be read, so that it doesn't hide
        // the ones below it.
        const auto [first, last] = children.equal_range(pid);
        for (auto it = first; it != last; ++it)
            waiting.push_back(it->second);
    }
    return tree;
}

long ProcessTree::totalPssKb() const {
    long total = 0;
    for (const auto& member : members_)
        total += member.pssKb;
    return total;
}

std::string ProcessTree::breakdown() const {
    // Processes of one name are added up: two called web with 51200 and 25600 kB show as "web
    // 75.0".
    std::map<std::string, long> byName;
    for (const auto& member : members_)
        byName[member.name] += member.pssKb;
    // Copied out because a map stays ordered by its key and can't be sorted by size.
    std::vector<std::pair<std::string, long>> sorted(byName.begin(), byName.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    for (const auto& [name, kb] : sorted) {
        char figure[32];
        std::snprintf(figure, sizeof figure, " %.1f", static_cast<double>(kb) / 1024.0);
        text += (text.empty() ? "" : ", ") + name + figure;
    }
    return text;
}

} // namespace halvio::bench
