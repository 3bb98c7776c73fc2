// The notification store on disk, damaged or left by another program, as the program and the
// agent open it.

#include "FuzzCheck.h"
#include "notifier/DeliveryPlan.h"
#include "notifier/NotificationStore.h"

#include <algorithm>
#include <date/tz.h>
#include <filesystem>
#include <fstream>
#include <glib.h>
#include <set>

using halvio::fuzz::require;
using halvio::notifier::NotificationStore;
using halvio::notifier::StoredRequest;
namespace fs = std::filesystem;

namespace {

// Held as a static by the entry point, so a whole run shares one directory and each input rewrites
// the same store path inside it.
struct Folder {
    fs::path path;
    Folder() {
        gchar* made = g_dir_make_tmp("halvio-fuzz-XXXXXX", nullptr);
        require(made != nullptr, "a temporary folder can be made");
        path = made;
        g_free(made);
        // Every damaged input would print the store's note.
        g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A fixed instant, 2026-03-02 09:00 UTC, so that an input which fails once fails again on every
// replay.
const auto now =
    std::chrono::system_clock::time_point{std::chrono::sys_seconds{std::chrono::seconds{1772442000}}};

// Called on the list as it was found and again after a request is added. Versions have to differ
// because `holds` and `takeOut` pick a request by its version alone.
void checkWellFormed(const std::vector<StoredRequest>& pending) {
    std::set<std::int64_t> versions;
    for (const auto& stored : pending) {
        const bool interval = std::holds_alternative<halvio::TimeIntervalTrigger>(stored.request.trigger);
        require(stored.firesAt.has_value() == interval, "only a time-interval request has its instant");
        require(versions.insert(stored.version).second, "each version is one request");
    }
    // What the agent does with them.
    const auto& zone = *date::locate_zone("Europe/Berlin");
    // The plan is compared with `fireInstant`, asked once per request: what is due must have an
    // instant at or before `now`.
    const auto plan = halvio::notifier::planDeliveries(pending, now, zone);
    for (const auto& due : plan.due) {
        const auto at = halvio::notifier::fireInstant(due, zone);
        require(at && *at <= now, "only what is due is delivered");
    }
    // An empty `next` passes here, but the loop below then fails if a request still lies ahead.
    // Together they place `next` after `now` and no later than the earliest coming instant.
    require(!plan.next || *plan.next > now, "the next instant is ahead");
    for (const auto& stored : pending) {
        const auto at = halvio::notifier::fireInstant(stored, zone);
        if (at && *at > now)
            require(plan.next && *plan.next <= *at, "nothing ahead comes before the next instant");
    }
    // Also covers an empty `next`: the agent must still get a wait between nothing and the hour
    // given as its ceiling.
    const auto sleep = halvio::notifier::sleepBefore(plan.next, now, std::chrono::hours{1});
    require(sleep >= std::chrono::milliseconds::zero() && sleep <= std::chrono::hours{1},
            "the agent sleeps a while");
}

// The pointer leads into the vector passed in and is good only as long as that vector is. A caller
// passing a temporary may do no more than compare it with null.
const StoredRequest* find(const std::vector<StoredRequest>& pending, std::string_view identifier) {
    const auto it = std::find_if(pending.begin(), pending.end(), [&](const StoredRequest& stored) {
        return stored.request.identifier == identifier;
    });
    return it == pending.end() ? nullptr : &*it;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Folder folder;
    const auto input = halvio::fuzz::text(data, size);
    const auto path = folder.path / "halvio" / "notifications.db";
    const auto aside = fs::path(path.string() + ".damaged");
    fs::create_directories(path.parent_path());
    // Leftovers of the previous input must go first. Side files with SQLite's suffixes would
    // belong to another database, and an old `.damaged` file would look as if this input had been
    // set aside.
    for (const auto& file : {path, aside})
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            fs::remove(file.string() + suffix);
    {
        // The enclosing block closes the stream, so all bytes are written out before the store
        // opens the path.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
    }

    NotificationStore store(path.string());
    const auto before = store.pending();
    checkWellFormed(before);
    // Whatever was found, the program can go on scheduling.
    const halvio::NotificationRequest fresh{
        "fuzz-check", {"Title", "", "Body", true, "reminders"}, halvio::CalendarTrigger{2026, 3, 2, 8, 0}};
    require(store.add(fresh, now), "a request can be added");
    const auto after = store.pending();
    checkWellFormed(after);
    const auto* added = find(after, fresh.identifier);
    // `added` is tested before it is followed. The count matters when the input already held a
    // request called "fuzz-check": adding must leave one, not two.
    require(added && added->request == fresh &&
                std::count_if(after.begin(), after.end(),
                              [&](const auto& s) { return s.request.identifier == fresh.identifier; }) == 1,
            "the added request reads back once");
    // Requests have to survive only when the file found was kept in place. One with the new
    // request's identifier is left out, since the add takes its place.
    if (!fs::exists(aside)) {
        for (const auto& stored : before)
            if (stored.request.identifier != fresh.identifier)
                require(find(after, stored.request.identifier) &&
                            *find(after, stored.request.identifier) == stored,
                        "adding keeps every other request");
    }

    // The agent, another process, sees the same list and takes the request out.
    NotificationStore agent(path.string());
    require(agent.pending() == after, "both sides read the same requests");
    require(agent.holds(added->version), "a request read is held");
    // The order within the condition counts: the version is taken out first, and only then must
    // `holds` deny it.
    require(agent.takeOut(added->version) && !agent.holds(added->version),
            "a delivered request is taken out");
    require(!find(store.pending(), fresh.identifier), "a request taken out is gone for both");
    return 0;
}
