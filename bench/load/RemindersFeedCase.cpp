// A large reminders reply fetched over HTTPS from loopback and scheduled by the real refresh,
// several times one after the other.
#include "LoadCase.h"
#include "LoadPorts.h"
#include "async/Spawn.h"
#include "notifications/Reminders.h"

#include <cstdio>

namespace halvio::bench {

namespace {

// Sets the flag only once the refresh has ended, which gives the caller something to wait on after
// spawning. `done` must stay alive until then.
async::Task<void> refreshOnce(bool* done) {
    co_await Reminders::shared().refresh();
    *done = true;
}

// The centre is taken by value, so the coroutine holds its own share of it while suspended.
// `count` is left alone until the list has arrived, which lets a caller tell "not yet" from zero.
async::Task<void> countPending(std::shared_ptr<NotificationCenter> center, long* count) {
    const auto pending = co_await center->pendingRequests();
    *count = 0;
    // Requests whose identifiers lack the reminder prefix are left out of the count.
    for (const auto& request : pending)
        if (request.identifier.starts_with(Notifications::reminderPrefix))
            ++*count;
}

} // namespace

// Runs the refreshes strictly one after the other, timing each from its spawn to its end. Returns
// 0, or 1 as soon as one takes longer than its limit.
int remindersFeedCase(const LoadOptions& options, const std::filesystem::path& folder, CaseResult& result) {
    LoadPorts ports(folder, options.desktopCenter);
    Platform::install(ports.platform());
    ports.storeLink(options.feedPort);

    bool wasBusy = false;
    long passes = 0;
    // Counts a pass when busy turns from false to true between two turns, so a pass spread over
    // many turns is still one.
    TurnWatch watch([&] {
        const bool busy = Reminders::shared().busy();
        if (busy && !wasBusy)
            ++passes;
        wasBusy = busy;
    });
    settle(options.settleSeconds);
    const auto tasksBefore = ports.queue().liveTasks();
    result.memory("before", Footprint::now());

    watch.start();
    std::vector<double> refreshMs;
    for (int round = 1; round <= options.rounds; ++round) {
        watch.resume();
        for (int i = 0; i < options.feedRefreshes; ++i) {
            bool done = false;
            const gint64 started = g_get_monotonic_time();
            // The task needs the loop to finish, and runUntil runs it here; the next refresh is
            // not spawned before this one has set its flag.
            async::spawn(ports.queue(), refreshOnce(&done));
            if (!runUntil([&] { return done; }, std::chrono::seconds{120})) {
                std::fprintf(stderr, "refresh %d did not end\n", i + 1);
                return 1;
            }
            refreshMs.push_back(static_cast<double>(g_get_monotonic_time() - started) / 1e3);
        }
        // Paused before settling, so the quiet time does not count as watched.
        watch.pause();
        settle(options.settleSeconds);
        result.memory(round == 1 ? "after_first" : "after", Footprint::now());
    }
    result.closeRounds(watch, options.rounds, tasksBefore, ports.queue().liveTasks());

    // Asked for after closeRounds(), so that listing the requests affects neither the turns nor
    // the memory figures. The result of the wait is not checked: a figure of -1 means that no list
    // arrived within 10 seconds.
    long pending = -1;
    async::spawn(ports.queue(), countPending(ports.platform().notifications, &pending));
    runUntil([&] { return pending >= 0; }, std::chrono::seconds{10});

    // Unlike the burst case, which reports its first round, these are totals over all rounds: with
    // the default options they cover 2 x 5 = 10 refreshes.
    const long fetches = ports.http().counts().reminders;
    double slowest = 0;
    for (double ms : refreshMs)
        slowest = std::max(slowest, ms);
    result.add("fetches", static_cast<double>(fetches));
    result.add("passes", static_cast<double>(passes));
    result.add("reminder_adds", static_cast<double>(ports.center().reminderAdds));
    result.add("pending_reminders", static_cast<double>(pending));
    result.add("slowest_refresh_ms", slowest);
    char work[256];
    std::snprintf(work, sizeof work,
                  "%d x %d refreshes of %d items: %ld good answers, %ld scheduling passes, %ld adds, %ld "
                  "pending at the "
                  "end; slowest refresh %.0f ms",
                  options.rounds, options.feedRefreshes, options.items, fetches, passes,
                  ports.center().reminderAdds, pending, slowest);
    result.work(work);
    Platform::install({});
    return 0;
}

} // namespace halvio::bench
