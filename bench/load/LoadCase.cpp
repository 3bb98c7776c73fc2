/*
 * Collects a case's measurements as named figures and prints them on standard output, while the
 * list of longest turns goes to standard error as soon as turns() runs. A case reads memory along
 * the way, calls closeRounds() once after its last round and adds its own figures; these stay in
 * memory, in the order added, until print(). The feed bodies and the helpers that run the main
 * loop for a condition or a time are here too.
 */
#include "LoadCase.h"

#include "Feeds.h"
#include "LoopWait.h"

#include <cstdio>

namespace halvio::bench {

void CaseResult::turns(const TurnWatch& watch) {
    // longest() is empty when no turn was recorded, and a default Turn then stands in for front().
    // Otherwise the front is the turn with the greatest wall time.
    const auto longest = watch.longest().empty() ? TurnWatch::Turn{} : watch.longest().front();
    add("longest_turn_ms", longest.wallMs);
    add("longest_turn_cpu_ms", longest.cpuMs);
    add("most_cpu_turn_ms", watch.hungriest().cpuMs);
    add("turns", static_cast<double>(watch.turns()));
    add("turns_over_16ms", static_cast<double>(watch.slowTurns()));
    add("turns_over_50ms", static_cast<double>(watch.verySlowTurns()));
    add("watched_ms", watch.watchedMs());
    add("busy_ms", watch.busyMs());
    add("busy_cpu_ms", watch.busyCpuMs());
    // Where the longest turns fell, to find their cause.
    for (const auto& turn : watch.longest())
        std::fprintf(stderr, "  turn at %9.1f ms: %7.2f ms wall, %7.2f ms CPU\n", turn.atMs, turn.wallMs,
                     turn.cpuMs);
}

void CaseResult::memory(const char* moment, const Footprint& footprint) {
    const std::string prefix(moment);
    add(prefix + "_rss_kb", static_cast<double>(footprint.rssKb));
    add(prefix + "_pss_kb", static_cast<double>(footprint.pssKb));
    add(prefix + "_children_pss_kb", static_cast<double>(footprint.childrenPssKb));
    add(prefix + "_children", footprint.children);
}

void CaseResult::closeRounds(const TurnWatch& watch, int rounds, std::size_t tasksBefore,
                             std::size_t tasksAfter) {
    // With one round the case has only read "after_first", so "after" is read here, before the
    // free heap is released. With more rounds the case has added "after" itself.
    if (rounds == 1)
        memory("after", Footprint::now());
    turns(watch);
    releaseFreeHeap();
    memory("trimmed", Footprint::now());
    add("tasks_before", static_cast<double>(tasksBefore));
    add("tasks_after", static_cast<double>(tasksAfter));
}

void CaseResult::print() const {
    for (const auto& [name, value] : figures_)
        std::printf("figure %s %.3f\n", name.c_str(), value);
    std::printf("work %s\n", work_.c_str());
    std::fflush(stdout);
}

std::map<std::string, std::string> feedsFor(const std::string& name, const LoadOptions& options) {
    const auto now = std::chrono::system_clock::now();
    // With the default options "feed" gets 10000 items and "burst" 100; a case of another name
    // gets 20.
    const int items = name == "feed" ? options.items : name == "burst" ? options.burstItems : 20;
    return {{"/api/reminders", remindersReply(items, now)}, {"/api/morning", morningReply(now)}};
}

bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return runLoopUntil(done, limit);
}

void settle(double seconds) {
    // The condition is never true, so the limit alone ends the run: 3.0 seconds become 3000 ms,
    // and a fraction of a millisecond is cut off.
    runLoopUntil([] { return false; }, std::chrono::milliseconds{static_cast<long>(seconds * 1000)});
}

} // namespace halvio::bench
