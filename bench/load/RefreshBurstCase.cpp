// Many refreshes of both schedulers asked for in one turn, as overlapping timer firings and
// activity changes would, against feeds on loopback: how many fetches, scheduling passes and
// follow-ups they lead to, and how the main loop fares meanwhile.
#include "LoadCase.h"
#include "LoadPorts.h"
#include "async/Spawn.h"
#include "notifications/MorningSummary.h"
#include "notifications/Reminders.h"

#include <cstdio>

namespace halvio::bench {

// Takes the counters before and after each burst and keeps the differences as that round's row.
// Returns 0, or 1 if a burst does not end in time, in which case the closing figures are not
// added.
int refreshBurstCase(const LoadOptions& options, const std::filesystem::path& folder, CaseResult& result) {
    LoadPorts ports(folder, options.desktopCenter);
    Platform::install(ports.platform());
    ports.storeLink(options.feedPort);
    auto& reminders = Reminders::shared();
    auto& morning = MorningSummary::shared();

    bool wasBusy = false;
    bool wasAgain = false;
    long passes = 0;
    long followUps = 0;
    // Runs at the start of a loop turn while the watch is on and counts changes from false to
    // true, so a pass counts once however many turns it lasts. Busy seen as no, yes, yes, no, yes
    // makes two passes.
    TurnWatch watch([&] {
        if (reminders.busy() && !wasBusy)
            ++passes;
        // `again` is cleared when the pass that saw it ends, which then asks for one follow-up.
        if (reminders.again() && !wasAgain)
            ++followUps;
        // Stored after the comparisons above; stored before them, the old and new states would be
        // equal and no change would be seen.
        wasBusy = reminders.busy();
        wasAgain = reminders.again();
    });
    // The watch has not been started yet, so passes during this quiet time are not counted.
    settle(options.settleSeconds);
    // The baseline for the wait below: a burst is over when no more tasks are alive than at this
    // point.
    const auto tasksBefore = ports.queue().liveTasks();
    result.memory("before", Footprint::now());

    struct Counts {
        long runs, reminderFetches, morningFetches, failedFetches, passes, followUps, reminderAdds,
            morningAdds;
        double ms;
    };
    // The counters are running totals over the whole case, so a single reading says nothing about
    // one burst. The time is the exception: it is passed in already measured, and the row takes it
    // without subtracting.
    const auto counts = [&](double ms) {
        // One read of the notification status stands for one refresh run; the count of follow-up
        // runs in the work line rests on this.
        return Counts{ports.center().statusReads,
                      ports.http().counts().reminders,
                      ports.http().counts().morning,
                      ports.http().counts().failed,
                      passes,
                      followUps,
                      ports.center().reminderAdds,
                      ports.center().morningAdds,
                      ms};
    };
    // The first row is read after the loop, so options.rounds must be at least 1.
    std::vector<Counts> rounds;
    watch.start();
    for (int round = 1; round <= options.rounds; ++round) {
        watch.resume();
        const auto before = counts(0);
        const gint64 started = g_get_monotonic_time();
        // The loop does not turn between these calls, so the whole burst is asked for before
        // runUntil lets it go on. A burst of 500 asks for 1000 refreshes, half from each
        // scheduler.
        for (int i = 0; i < options.burst; ++i) {
            async::spawn(ports.queue(), morning.refresh());
            async::spawn(ports.queue(), reminders.refresh());
        }
        // Every refresh has ended, and so has the follow-up a pass asked for (its debounce is a task).
        const bool ended =
            runUntil([&] { return ports.queue().liveTasks() <= tasksBefore && !reminders.busy(); },
                     std::chrono::seconds{300});
        // Read straight after the wait, in microseconds turned into milliseconds, so the settling
        // below is not part of it. The time does include the follow-ups the wait covers.
        const auto after = counts(static_cast<double>(g_get_monotonic_time() - started) / 1e3);
        watch.pause();
        if (!ended) {
            std::fprintf(stderr, "the refreshes did not end within 300 s\n");
            return 1;
        }
        // The values are matched by position and must follow the order of the fields in Counts.
        rounds.push_back({after.runs - before.runs, after.reminderFetches - before.reminderFetches,
                          after.morningFetches - before.morningFetches,
                          after.failedFetches - before.failedFetches, after.passes - before.passes,
                          after.followUps - before.followUps, after.reminderAdds - before.reminderAdds,
                          after.morningAdds - before.morningAdds, after.ms});
        settle(options.settleSeconds);
        result.memory(round == 1 ? "after_first" : "after", Footprint::now());
    }
    result.closeRounds(watch, options.rounds, tasksBefore, ports.queue().liveTasks());

    // The figures of the first burst; the work line gives every burst.
    const auto& first = rounds.front();
    result.add("refreshes_asked", 2.0 * options.burst);
    result.add("refresh_runs", static_cast<double>(first.runs));
    result.add("reminder_fetches", static_cast<double>(first.reminderFetches));
    result.add("morning_fetches", static_cast<double>(first.morningFetches));
    result.add("failed_fetches", static_cast<double>(first.failedFetches));
    result.add("passes", static_cast<double>(first.passes));
    result.add("follow_ups", static_cast<double>(first.followUps));
    result.add("reminder_adds", static_cast<double>(first.reminderAdds));
    result.add("morning_adds", static_cast<double>(first.morningAdds));
    result.add("burst_ms", first.ms);
    std::string work =
        std::to_string(options.burst) + "+" + std::to_string(options.burst) +
        " refreshes asked, per burst: runs (follow-up runs) / good answers reminders+morning, "
        "failed / reminder passes (passes that asked for a follow-up) / adds reminder+morning / ms:";
    for (const auto& round : rounds) {
        char text[160];
        // Runs beyond those asked for are the follow-ups: with a burst of 500, 1003 runs give 1003
        // - 1000 = 3. The 2L keeps the arithmetic in long, as %ld expects.
        std::snprintf(text, sizeof text, " [%ld (%ld) / %ld+%ld, %ld / %ld (%ld) / %ld+%ld / %.0f]",
                      round.runs, round.runs - 2L * options.burst, round.reminderFetches,
                      round.morningFetches, round.failedFetches, round.passes, round.followUps,
                      round.reminderAdds, round.morningAdds, round.ms);
        work += text;
    }
    result.work(work);
    // Replaces the installed platform with an empty one before `ports` is destroyed on return.
    Platform::install({});
    return 0;
}

} // namespace halvio::bench
