/*
 * Reads this process's own memory from the kernel's summed map figures and adds up that of its
 * descendants from the process tree.
 */
#include "Footprint.h"

#include "ProcessTree.h"

#include <fstream>
#include <iterator>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace halvio::bench {

namespace {

long figureKb(const std::string& text, const char* key) {
    // The leading newline ties the key to the start of a line. The number parser skips the padding
    // and stops at the unit; a missing key gives 0.
    const auto at = text.find(std::string("\n") + key);
    return at == std::string::npos ? 0 : std::stol(text.substr(at + 1 + std::string(key).size()));
}

} // namespace

Footprint Footprint::now() {
    Footprint footprint;
    std::ifstream file("/proc/self/smaps_rollup");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    footprint.rssKb = figureKb(text, "Rss:");
    footprint.pssKb = figureKb(text, "Pss:");
    const pid_t self = getpid();
    const auto tree = ProcessTree::of(self);
    for (const auto& member : tree.members()) {
        // Its own share is already in pssKb, so counting it here would add it twice.
        if (member.pid == self)
            continue;
        footprint.childrenPssKb += member.pssKb;
        ++footprint.children;
    }
    return footprint;
}

void releaseFreeHeap() {
    malloc_trim(0);
}

} // namespace halvio::bench
