// Decoding a large reminders reply and one scheduling pass, on the in-memory notification centre
// and virtual time, so the figures measure our own code only.
#include "async/Spawn.h"
#include "async/VirtualLoop.h"
#include "notifications/Reminders.h"
#include "platform/BuildSettings.h"
#include "platform/testing/FakeNotificationCenter.h"
#include "platform/testing/MemoryDefaults.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RecordingWebsiteData.h"
#include "platform/testing/ScriptedHttpClient.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

std::string replyOf(int count) {
    nlohmann::json reply{{"timezone", "America/Chicago"}, {"items", nlohmann::json::array()}};
    for (int i = 0; i < count; ++i) {
        // Each stamp is 16 characters, as in "2026-03-04T01:00", and the last place holds the
        // terminating null. The items lie one minute apart from 3 March on: item 1500 has day 3 +
        // 1, hour 25 % 24 = 1 and minute 0. Days start over after 20 days, or 28,800 items, well
        // above the largest count asked for here.
        char at[17];
        std::snprintf(at, sizeof at, "2026-03-%02dT%02d:%02d", 3 + (i / 1440) % 20, (i / 60) % 24, i % 60);
        reply["items"].push_back({{"id", "item-" + std::to_string(i)},
                                  {"at", at},
                                  {"title", "Appointment with customer " + std::to_string(i)},
                                  {"body", "Kitchen sink, 14 Elm Street. Bring the long wrench."}});
    }
    return reply.dump();
}

void decodeReply(benchmark::State& state) {
    // Built once before the loop, so the cost of making the JSON stays out of the decode time.
    const auto body = replyOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(halvio::ReminderReply::decode(body));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.SetComplexityN(state.range(0));
}
// Doubling sizes give the fit against linear growth enough spread; it relies on the item count set
// as N in the function.
BENCHMARK(decodeReply)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Complexity(benchmark::oN);

void refreshFiftyItems(benchmark::State& state) {
    const auto body = replyOf(50);
    for (auto _ : state) {
        // Each iteration gets a new loop, centre and scripted client outside the timed part, so no
        // reminder left from the pass before can change the work.
        state.PauseTiming();
        auto loop = std::make_shared<halvio::async::VirtualLoop>();
        auto secrets = std::make_shared<halvio::testing::MemorySecretStore>();
        secrets->add(halvio::build::keychainService, "signin-link", "Halvio sign-in",
                     "https://acme.halvio.localhost/?key=abcdefghijklmnop");
        auto center = std::make_shared<halvio::testing::FakeNotificationCenter>(*loop);
        auto http = std::make_shared<halvio::testing::ScriptedHttpClient>(*loop, *loop);
        http->replyJson(200, body);
        halvio::Platform::install({loop, loop, secrets, std::make_shared<halvio::testing::MemoryDefaults>(),
                                   center, std::make_shared<halvio::testing::RecordingWebsiteData>(), http,
                                   nullptr, nullptr, nullptr});
        state.ResumeTiming();

        // Spawning only starts the task; running the loop until idle carries it to its end, so
        // both belong to the timed part.
        halvio::async::spawn(*loop, halvio::Reminders::shared().refresh());
        loop->runUntilIdle();

        state.PauseTiming();
        // A pass that scheduled too little would look fast, so the count is checked, outside the
        // timing.
        if (center->pending().size() != 50)
            state.SkipWithError("the pass did not schedule 50 reminders");
        halvio::Platform::install({});
        state.ResumeTiming();
    }
}
BENCHMARK(refreshFiftyItems);

} // namespace

BENCHMARK_MAIN();
