// How the program's main loop and memory hold up under load, each case in a process of its own:
//   page   the business page posting page messages as fast as it can to the real web app screen;
//   feed   a reminders reply of 10,000 items fetched from loopback and scheduled, a few times;
//   burst  500 refreshes of each scheduler asked for at once.
// Run it inside a private desktop (the page case needs a display and a session bus):
//   tests/support/with-display.sh build/bench/halvio_load_bench [--runs N] [--case page|feed|burst]
#include "FeedServer.h"
#include "LoadCase.h"
#include "LoadPorts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gio/gio.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace halvio::bench;

namespace {

// Holds both the driver's choices and what a child process is told, as the two run the same
// program and share one parser.
struct Options {
    LoadOptions load;
    int runs = 3;
    std::vector<std::string> cases{"page", "feed", "burst"};
    // Set only by --child. Its presence is what makes main run a single case instead of acting as
    // the driver.
    std::optional<std::string> child;
    std::string folder;
};

// A format string for main, which fills in the program name. The options the driver passes to its
// children (--child, --folder and --feed-port) are not listed.
const char* usage =
    "usage: %s [--runs N] [--case page|feed|burst|all] [--settle SECONDS] [--page-seconds S]\n"
    "       [--rounds N] [--items N] [--refreshes N] [--burst N] [--burst-items N]\n"
    "       [--center desktop|memory]\n";

// Reads the arguments as pairs of name and value. A name without a value, an unknown name or a
// value outside its range gives nullopt, and main then prints the usage. When an option is
// repeated, the last one counts.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++i];
        if (argument == "--runs")
            options.runs = std::atoi(value.c_str());
        else if (argument == "--case" && value == "all")
            options.cases = {"page", "feed", "burst"};
        else if (argument == "--case" && (value == "page" || value == "feed" || value == "burst"))
            options.cases = {value};
        else if (argument == "--child")
            options.child = value;
        else if (argument == "--settle")
            options.load.settleSeconds = std::atof(value.c_str());
        else if (argument == "--page-seconds")
            options.load.pageSeconds = std::atof(value.c_str());
        else if (argument == "--items")
            options.load.items = std::atoi(value.c_str());
        else if (argument == "--refreshes")
            options.load.feedRefreshes = std::atoi(value.c_str());
        else if (argument == "--burst")
            options.load.burst = std::atoi(value.c_str());
        else if (argument == "--burst-items")
            options.load.burstItems = std::atoi(value.c_str());
        else if (argument == "--folder")
            options.folder = value;
        else if (argument == "--feed-port")
            options.load.feedPort = static_cast<unsigned short>(std::atoi(value.c_str()));
        else if (argument == "--rounds")
            options.load.rounds = std::atoi(value.c_str());
        else if (argument == "--center" && (value == "desktop" || value == "memory"))
            options.load.desktopCenter = value == "desktop";
        else
            return std::nullopt;
    }
    // At least one run is required because the summary takes medians and maxima, which need a list
    // that isn't empty. Text without digits reads as 0, so "--runs x" is refused here.
    if (options.runs < 1 || options.load.settleSeconds < 0 || options.load.pageSeconds <= 0 ||
        options.load.items < 0 || options.load.feedRefreshes < 1 || options.load.burst < 1 ||
        options.load.burstItems < 0 || options.load.rounds < 1)
        return std::nullopt;
    return options;
}

// Writes the load settings back as options that parse accepts in the child. A new load option has
// to be added in both places: left out here, the child would silently use its default, and unknown
// to parse, it would make the child exit with 2. The number of runs isn't passed on, since a child
// does one case once.
std::vector<std::string> childArguments(const Options& options, const std::string& name, guint16 feedPort,
                                        const std::string& folder) {
    const auto& load = options.load;
    return {"--child",        name,
            "--folder",       folder,
            "--feed-port",    std::to_string(feedPort),
            "--settle",       std::to_string(load.settleSeconds),
            "--page-seconds", std::to_string(load.pageSeconds),
            "--items",        std::to_string(load.items),
            "--refreshes",    std::to_string(load.feedRefreshes),
            "--burst",        std::to_string(load.burst),
            "--burst-items",  std::to_string(load.burstItems),
            "--rounds",       std::to_string(load.rounds),
            "--center",       load.desktopCenter ? "desktop" : "memory"};
}

// In the child: XDG folders of its own under the folder the driver made for it.
int runChild(const Options& options) {
    const std::filesystem::path folder = options.folder;
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
        std::filesystem::create_directories(folder / name);
        // Set before the case starts, because GLib remembers these folders after first looking
        // them up. TRUE replaces values inherited from the desktop session.
        g_setenv(name, (folder / name).c_str(), TRUE);
    }
    CaseResult result;
    // Stays 1 when the name matches no case, so the driver sees a failure.
    int status = 1;
    if (*options.child == "page")
        status = pageMessagesCase(options.load, folder, result);
    else if (*options.child == "feed")
        status = remindersFeedCase(options.load, folder, result);
    else if (*options.child == "burst")
        status = refreshBurstCase(options.load, folder, result);
    // Results are printed only on success; the driver reads them from this process's standard
    // output.
    if (status == 0)
        result.print();
    return status;
}

// Removed by the driver once the case has ended; the web engine's helpers may still be writing
// their storage for a moment after it.
void removeFolder(const std::filesystem::path& folder) {
    // The overloads taking an error code don't throw, so a folder that can't be removed yet leads
    // to another try and not to the end of the benchmark.
    std::error_code ignored;
    // The first try comes at once and each later one after a second, so this waits four seconds at
    // most. A folder that is gone ends the loop early.
    for (int attempt = 0; attempt < 5 && std::filesystem::exists(folder, ignored); ++attempt) {
        if (attempt > 0)
            g_usleep(G_USEC_PER_SEC);
        std::filesystem::remove_all(folder, ignored);
    }
}

// What one child reported, as figures by name and a line of text on the work done.
struct Run {
    std::map<std::string, double> figures;
    std::string work;

    // A figure the child didn't report reads as 0. Unlike the map's own operator, this works on a
    // const run and inserts nothing.
    double operator[](const std::string& name) const {
        const auto found = figures.find(name);
        return found == figures.end() ? 0.0 : found->second;
    }
};

// Does one case from start to end: starts the feed server, makes a temporary folder, runs this
// program again as the child, removes the folder and parses the child's output. A failure at any
// of these steps that can't be passed over gives nullopt, and main stops there.
std::optional<Run> runCase(const std::string& self, const Options& options, const std::string& name) {
    // Served from a thread of this process while the case runs in its own.
    FeedServer feeds(feedsFor(name, options.load), tlsFile("server.pem"), tlsFile("server-key.pem"));
    if (feeds.port() == 0)
        return std::nullopt;
    std::string folder = (std::filesystem::path(g_get_tmp_dir()) / "halvio-load-bench.XXXXXX").string();
    // Replaces the X's in the string itself, so the folder name is only valid to use after this
    // call.
    if (g_mkdtemp(folder.data()) == nullptr)
        return std::nullopt;
    std::vector<std::string> arguments{self};
    const auto rest = childArguments(options, name, feeds.port(), folder);
    arguments.insert(arguments.end(), rest.begin(), rest.end());
    // These pointers lead into the strings of arguments, which must not be changed or grown until
    // the spawn has returned.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    char* output = nullptr;
    int waitStatus = 0;
    GError* error = nullptr;
    // The child's error output (its longest turns) goes straight to ours.
    const bool spawned = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
                                      &output, nullptr, &waitStatus, &error);
    // Done before looking at the outcome, so the folder is cleaned up after a failed start as
    // well.
    removeFolder(folder);
    if (!spawned) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error->message);
        g_error_free(error);
        return std::nullopt;
    }
    Run run;
    // The stream takes a copy of the text, so the buffer can be freed before the lines are read.
    std::istringstream lines(output);
    g_free(output);
    std::string line;
    while (std::getline(lines, line)) {
        // A line "figure turns 1200" stores 1200 under "turns". Lines with neither prefix are
        // passed over, so other output does no harm to the parsing.
        if (line.rfind("figure ", 0) == 0) {
            std::istringstream words(line.substr(7));
            std::string key;
            double value = 0;
            if (words >> key >> value)
                run.figures[key] = value;
        } else if (line.rfind("work ", 0) == 0) {
            run.work = line.substr(5);
        }
    }
    // Fails on a non-zero exit or a signal, and also on a normal exit that reported no figures.
    if (!g_spawn_check_wait_status(waitStatus, nullptr) || run.figures.empty()) {
        std::fprintf(stderr, "%s: the case failed\n", name.c_str());
        return std::nullopt;
    }
    // These counts come from the server in this process, so they show what was answered and not
    // what the child believes it received.
    run.figures["served_reminders"] = static_cast<double>(feeds.served("/api/reminders"));
    run.figures["served_morning"] = static_cast<double>(feeds.served("/api/morning"));
    run.work += "; the server answered " + std::to_string(feeds.served("/api/reminders")) +
                " reminders and " + std::to_string(feeds.served("/api/morning")) +
                " morning requests in all (reminders reply " +
                std::to_string(feeds.bodySize("/api/reminders") / 1000) + " kB)";
    return run;
}

double mib(double kb) {
    return kb / 1024.0;
}

// Takes its own copy, so sorting leaves the caller's order alone. For 1, 2, 3 and 10 the middle is
// 2, and the result is (2 + 3) / 2 = 2.5. The list must not be empty.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The column widths here have to match those in printRun.
void printHeader() {
    std::printf("%-5s %3s | %8s %8s %8s %9s | %-31s | %-23s\n", "case", "run", "longest", "its CPU",
                "most CPU", "turns", "own PSS MiB", "web processes' PSS MiB");
    std::printf("%-5s %3s | %8s %8s %8s %9s | %7s %7s %7s %7s | %7s %7s %7s\n", "", "", "turn ms", "ms",
                "in 1 ms", ">16ms/all", "before", "after 1", "after", "trimmed", "before", "after 1",
                "after");
}

void printRun(const std::string& name, int round, const Run& run) {
    char turns[32];
    // Joined into one text, such as "3/1200", so that the pair lines up as a single column.
    std::snprintf(turns, sizeof turns, "%.0f/%.0f", run["turns_over_16ms"], run["turns"]);
    std::printf("%-5s %3d | %8.1f %8.1f %8.1f %9s | %7.1f %7.1f %7.1f %7.1f | %7.1f %7.1f %7.1f\n",
                name.c_str(), round, run["longest_turn_ms"], run["longest_turn_cpu_ms"],
                run["most_cpu_turn_ms"], turns, mib(run["before_pss_kb"]), mib(run["after_first_pss_kb"]),
                mib(run["after_pss_kb"]), mib(run["trimmed_pss_kb"]), mib(run["before_children_pss_kb"]),
                mib(run["after_first_children_pss_kb"]), mib(run["after_children_pss_kb"]));
    std::printf("      work: %s\n", run.work.c_str());
    // Shows each row as soon as its run ends, even when the output goes to a pipe or a file.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, usage, argv[0]);
        return 2;
    }
    // Comes before the display check and the headings, so a child's output holds no table text.
    // The child needs its folder and exits with 2 without one.
    if (options->child)
        return options->folder.empty() ? 2 : runChild(*options);

    const bool needsDisplay =
        std::find(options->cases.begin(), options->cases.end(), "page") != options->cases.end();
    if (needsDisplay && ((std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) ||
                         std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)) {
        std::fprintf(
            stderr,
            "the page case needs a private display and D-Bus session: tests/support/with-display.sh %s\n",
            argv[0]);
        return 2;
    }
    // The full path of the running program, so the children start from the same binary whatever
    // the working directory is.
    const auto self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::printf("%d run(s) per case, %d round(s) of load each; notification centre: %s; memory read %.1f s "
                "after setting up and after each round\n\n",
                options->runs, options->load.rounds,
                options->load.desktopCenter ? "desktop (SQLite store)" : "in memory",
                options->load.settleSeconds);
    printHeader();

    std::map<std::string, std::vector<Run>> runs;
    // The cases take turns within each round, so a slow change in the machine's state is spread
    // over them and not laid on one.
    for (int round = 1; round <= options->runs; ++round) {
        for (const auto& name : options->cases) {
            const auto run = runCase(self, *options, name);
            // One failed run ends the benchmark without a summary, so the medians below cover full
            // sets of runs.
            if (!run)
                return 1;
            printRun(name, round, *run);
            runs[name].push_back(*run);
        }
    }

    std::printf("\nMedians (and worst) over the runs\n");
    std::printf("%-5s %4s | %17s %17s | %-31s | %-15s | %-23s\n", "case", "runs", "longest turn ms",
                "most CPU in 1 ms", "own PSS MiB", "own RSS MiB", "web processes' PSS MiB");
    std::printf("%-5s %4s | %8s %8s %8s %8s | %7s %7s %7s %7s | %7s %7s | %7s %7s %7s\n", "", "", "median",
                "max", "median", "max", "before", "after 1", "after", "trimmed", "before", "after", "before",
                "after 1", "after");
    for (const auto& name : options->cases) {
        const auto& list = runs[name];
        // Collects one figure over all runs of the case, with 0 for a run that lacks it.
        const auto figure = [&](const char* key) {
            std::vector<double> values;
            for (const auto& run : list)
                values.push_back(run[key]);
            return values;
        };
        // Kept in variables because the maximum needs both iterators from the same list; two calls
        // would give two separate lists.
        const auto longest = figure("longest_turn_ms");
        const auto cpu = figure("most_cpu_turn_ms");
        std::printf(
            "%-5s %4zu | %8.1f %8.1f %8.1f %8.1f | %7.1f %7.1f %7.1f %7.1f | %7.1f %7.1f | %7.1f %7.1f "
            "%7.1f\n",
            name.c_str(), list.size(), median(longest), *std::max_element(longest.begin(), longest.end()),
            median(cpu), *std::max_element(cpu.begin(), cpu.end()), mib(median(figure("before_pss_kb"))),
            mib(median(figure("after_first_pss_kb"))), mib(median(figure("after_pss_kb"))),
            mib(median(figure("trimmed_pss_kb"))), mib(median(figure("before_rss_kb"))),
            mib(median(figure("after_rss_kb"))), mib(median(figure("before_children_pss_kb"))),
            mib(median(figure("after_first_children_pss_kb"))), mib(median(figure("after_children_pss_kb"))));
    }
    return 0;
}
