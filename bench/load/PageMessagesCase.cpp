// The business page posting page messages as fast as it can to the real web app screen, in a
// window on a private display, with the real web engine.
#include "BusinessPage.h"
#include "LoadCase.h"
#include "LoadPorts.h"
#include "PageServer.h"
#include "web/gtk/WebAppScreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtkmm/init.h>
#include <gtkmm/window.h>

namespace halvio::bench {

namespace {

// Posts a mix of messages (a reminders change, keep-awake on and off, one the program does not
// know) in slices of a few milliseconds, yielding between slices so the page itself stays alive;
// then lets go of keep-awake, so that every round starts from the same state, and reports how
// many it posted.
constexpr const char* loadScript = R"(<script>
window.halvioLoad = {
  start(seconds) {
    const bridge = window.webkit.messageHandlers.halvioApp;
    const kinds = [{action: "remindersChanged"}, {action: "keepAwake", on: true},
                   {action: "keepAwake", on: false}, {action: "noSuchAction"}];
    const end = performance.now() + seconds * 1000;
    let posted = 0;
    function slice() {
      const sliceEnd = Math.min(performance.now() + 8, end);
      while (performance.now() < sliceEnd) {
        bridge.postMessage(kinds[posted % kinds.length]);
        posted++;
      }
      if (performance.now() < end) {
        setTimeout(slice, 0);
      } else {
        bridge.postMessage({action: "keepAwake", on: false});
        bridge.postMessage("loadBenchDone " + posted);
      }
    }
    setTimeout(slice, 0);
  }
};
addEventListener("load", () => window.webkit.messageHandlers.halvioApp.postMessage("loadBenchReady"));
</script>
)";

std::string loadPage() {
    auto page = businessPage();
    const auto end = page.rfind("</body>");
    page.insert(end == std::string::npos ? page.size() : end, loadScript);
    return page;
}

// What reaches the program's message handler, seen from a handler of our own beside it.
struct Received {
    long messages = 0;
    bool ready = false;
    long posted = -1;
    gint64 doneAt = 0;
};

// The page's own reports are plain strings, which the program drops; the load is all objects, so
// telling them apart costs the load one type check.
void received(WebKitUserContentManager*, JSCValue* body, gpointer data) {
    auto* seen = static_cast<Received*>(data);
    ++seen->messages;
    if (!jsc_value_is_string(body))
        return;
    char* text = jsc_value_to_string(body);
    if (std::strcmp(text, "loadBenchReady") == 0)
        seen->ready = true;
    if (std::strncmp(text, "loadBenchDone ", 14) == 0) {
        seen->posted = std::atol(text + 14);
        seen->doneAt = g_get_monotonic_time();
    }
    g_free(text);
}

} // namespace

int pageMessagesCase(const LoadOptions& options, const std::filesystem::path& folder, CaseResult& result) {
    gtk_init();
    Gtk::init_gtkmm_internals();
    PageServer page(loadPage());
    if (page.port() == 0)
        return 1;
    LoadPorts ports(folder, options.desktopCenter);
    Platform::install(ports.platform());
    ports.storeLink(options.feedPort);
    const auto url = Url::parse("http://acme.halvio.localhost:" + std::to_string(page.port()) +
                                "/?key=abcdefghijklmnopqrstuvwx");

    Received seen;
    {
        Gtk::Window window;
        window.set_default_size(1000, 700);
        auto* screen = Gtk::make_managed<web::gtk::WebAppScreen>(*url, Platform::current());
        window.set_child(*screen);
        WebKitWebView* view = screen->webView().view();
        g_signal_connect(webkit_web_view_get_user_content_manager(view), "script-message-received::halvioApp",
                         G_CALLBACK(&received), &seen);
        window.present();
        // The page is up and the screen's start-up refreshes have fetched both feeds.
        if (!runUntil([&] { return seen.ready && ports.http().completed() >= 2; },
                      std::chrono::seconds{60})) {
            std::fprintf(stderr, "the page did not load, or the start-up refreshes did not run\n");
            return 1;
        }
        settle(options.settleSeconds);
        const auto tasksBefore = ports.queue().liveTasks();
        result.memory("before", Footprint::now());

        struct Round {
            long posted, handled, fetches;
            double perSecond, drainMs;
        };
        std::vector<Round> rounds;
        auto& activity = ports.activity();
        // The engine hands over the messages that piled up in one go: how many at most.
        long seenAtTurnStart = seen.messages;
        long mostInOneTurn = 0;
        TurnWatch watch([&] {
            mostInOneTurn = std::max(mostInOneTurn, seen.messages - seenAtTurnStart);
            seenAtTurnStart = seen.messages;
        });
        watch.start();
        for (int round = 1; round <= options.rounds; ++round) {
            watch.resume();
            const long fetchesBefore = ports.http().completed();
            const long messagesBefore = seen.messages;
            const long begunBefore = activity.begun;
            const long endedBefore = activity.ended;
            seen.posted = -1;
            const std::string start = "halvioLoad.start(" + std::to_string(options.pageSeconds) + ")";
            webkit_web_view_evaluate_javascript(view, start.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                nullptr);
            // Every message arrived and took effect (keep-awake is switched on and off in turns),
            // and the reminders changes ended in their one debounced refresh.
            const auto handled = [&] {
                if (seen.posted < 0 || seen.messages - messagesBefore < seen.posted + 2)
                    return false;
                const long begun = activity.begun - begunBefore;
                return begun == (seen.posted + 2) / 4 && activity.ended - endedBefore == begun &&
                       ports.http().completed() > fetchesBefore && ports.queue().liveTasks() <= tasksBefore;
            };
            if (!runUntil(handled, std::chrono::seconds{300})) {
                std::fprintf(stderr, "the messages were not all handled within 300 s (%ld of %ld arrived)\n",
                             seen.messages - messagesBefore, seen.posted);
                return 1;
            }
            const gint64 handledAt = g_get_monotonic_time();
            watch.pause();
            // The closing keep-awake and the report are not part of the load.
            rounds.push_back({seen.posted, seen.messages - messagesBefore - 2,
                              ports.http().completed() - fetchesBefore,
                              static_cast<double>(seen.posted) / options.pageSeconds,
                              static_cast<double>(handledAt - seen.doneAt) / 1e3});
            settle(options.settleSeconds);
            result.memory(round == 1 ? "after_first" : "after", Footprint::now());
        }
        result.closeRounds(watch, options.rounds, tasksBefore, ports.queue().liveTasks());

        // The figures of the first round; the work line gives every round.
        const auto& first = rounds.front();
        result.add("posted", static_cast<double>(first.posted));
        result.add("handled", static_cast<double>(first.handled));
        result.add("posted_per_second", first.perSecond);
        result.add("refresh_fetches", static_cast<double>(first.fetches));
        result.add("drain_ms", first.drainMs);
        result.add("most_messages_in_one_turn", static_cast<double>(mostInOneTurn));
        std::string work = "per round of " + std::to_string(options.pageSeconds).substr(0, 4) +
                           " s: messages posted / handled / per s / refresh fetches after / last handled ms "
                           "after the page stopped:";
        for (const auto& round : rounds) {
            char text[160];
            std::snprintf(text, sizeof text, " [%ld / %ld / %.0f / %ld / %.0f]", round.posted, round.handled,
                          round.perSecond, round.fetches, round.drainMs);
            work += text;
        }
        work += "; at most " + std::to_string(mostInOneTurn) + " messages handled in one turn";
        result.work(work);
        g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view), &seen);
    }
    Platform::install({});
    return 0;
}

} // namespace halvio::bench
