// Start to business page and total memory of the program's web app screen against the least
// WebKitGTK window on the same page, served from loopback. Run it inside a private desktop:
//   tests/support/with-display.sh build/bench/halvio_web_bench [--runs N] [--settle S] [--warmup N]
#include "BusinessPage.h"
#include "ChildRun.h"
#include "LoopWait.h"
#include "PageServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace halvio::bench;

namespace {

struct Options {
    int runs = 5;
    int warmups = 1;
    double settleSeconds = 3.0;
    bool onlyScreen = false;
};

// One measured binary and its figures. Both vectors grow by one per counted round, so equal
// indexes belong to the same start.
struct Program {
    const char* label;
    std::filesystem::path path;
    std::vector<double> loadMs;
    std::vector<double> pssMiB;
};

// Takes its own copy because it sorts. An even count averages the middle two: 900, 800, 840, 820
// gives 830. No values give 0.
double median(std::vector<double> values) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        // A flag that needs a value but comes last fails hasValue, falls through to the final else
        // and brings up the usage text.
        if (argument == "--runs" && hasValue)
            options.runs = std::atoi(argv[++i]);
        else if (argument == "--warmup" && hasValue)
            options.warmups = std::atoi(argv[++i]);
        else if (argument == "--settle" && hasValue)
            options.settleSeconds = std::atof(argv[++i]);
        else if (argument == "--only-screen")
            options.onlyScreen = true;
        else
            return std::nullopt;
    }
    // atoi gives 0 for text that is no number, so "--runs abc" is refused here.
    if (options.runs < 1 || options.warmups < 0 || options.settleSeconds < 0)
        return std::nullopt;
    return options;
}

// One start of `program`: its load time and, after the settle time, its total memory.
bool measure(Program& program, const std::string& url, const Options& options, bool counted, int round) {
    // Its destructor ends the program on each way out of this function, so the next start doesn't
    // compete with this one.
    ChildRun run(program.path, url);
    const auto loaded = run.waitLoaded(std::chrono::seconds{60});
    if (!loaded) {
        std::fprintf(stderr, "%s: %s\n", program.label, run.failure().c_str());
        return false;
    }
    // The condition never holds, so this waits the full time, 3.0 s as 3000 ms, while the loop
    // goes on serving the page. A plain sleep would leave requests unanswered.
    runLoopUntil([] { return false; },
                 std::chrono::milliseconds{static_cast<long>(options.settleSeconds * 1000)});
    const auto tree = run.processes();
    // 812000 µs become 812.0 ms, and below 153600 kB become 150.0 MiB.
    const double loadMs = static_cast<double>(loaded->count()) / 1000.0;
    const double pssMiB = static_cast<double>(tree.totalPssKb()) / 1024.0;
    std::printf("%-9s %-8s %8.1f %8.1f   %s\n", counted ? std::to_string(round).c_str() : "warm-up",
                program.label, loadMs, pssMiB, tree.breakdown().c_str());
    std::fflush(stdout);
    // Warm-up rounds are printed but stay out of the medians.
    if (counted) {
        program.loadMs.push_back(loadMs);
        program.pssMiB.push_back(pssMiB);
    }
    return true;
}

} // namespace

// Returns 2 for wrong arguments or surroundings, and 1 when the page server or a run fails.
int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: %s [--runs N] [--warmup N] [--settle SECONDS] [--only-screen]\n",
                     argv[0]);
        return 2;
    }
    // Either kind of display will do, but the session bus is required with both.
    if ((std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) ||
        std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        std::fprintf(stderr, "needs a private display and D-Bus session: tests/support/with-display.sh %s\n",
                     argv[0]);
        return 2;
    }
    // The window programs are looked for beside this binary, whatever the current folder is.
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::vector<Program> programs;
    // Goes in before the screen: the ratio at the end takes index 0 as the minimal window and
    // index 1 as the screen.
    if (!options->onlyScreen)
        programs.push_back({"minimal", folder / "halvio_bench_minimal", {}, {}});
    programs.push_back({"screen", folder / "halvio_bench_screen", {}, {}});

    // Has to outlive the runs. It answers from this process's main context, which turns only
    // inside runLoopUntil(), so pages are served while measure() waits.
    PageServer server(businessPage());
    if (server.port() == 0)
        return 1;
    const std::string url =
        "http://acme.halvio.localhost:" + std::to_string(server.port()) + "/?key=abcdefghijklmnopqrstuvwx";
    std::printf("page %s (%zu bytes); %d runs each after %d warm-up, memory read %.1f s after the load\n\n",
                url.c_str(), server.pageSize(), options->runs, options->warmups, options->settleSeconds);
    std::printf("%-9s %-8s %8s %8s   %s\n", "run", "program", "load ms", "PSS MiB", "PSS MiB by process");

    // Alternating spreads any drift of the machine over both programs alike.
    for (int round = 1 - options->warmups; round <= options->runs; ++round) {
        // Rounds below 1 are warm-ups: with one warm-up and five runs the round goes from 0 to 5,
        // which makes twelve starts for two programs.
        for (auto& program : programs) {
            // One failed start gives up the whole benchmark, without medians, as the programs
            // would no longer have equal numbers of runs.
            if (!measure(program, url, *options, round >= 1, round))
                return 1;
        }
    }

    std::printf("\n%-8s %16s %16s\n", "program", "median load ms", "median PSS MiB");
    for (const auto& program : programs)
        std::printf("%-8s %16.1f %16.1f\n", program.label, median(program.loadMs), median(program.pssMiB));
    // With --only-screen there is nothing to divide by. A ratio above 1 means the screen takes
    // more: 900 ms against 750 ms gives 1.20.
    if (programs.size() == 2) {
        const auto& minimal = programs[0];
        const auto& screen = programs[1];
        std::printf("\nscreen / minimal: load %.2f, memory %.2f\n",
                    median(screen.loadMs) / median(minimal.loadMs),
                    median(screen.pssMiB) / median(minimal.pssMiB));
    }
    return 0;
}
