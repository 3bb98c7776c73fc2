// The notification agent at rest: its memory and how often it wakes, with nothing to deliver.
// Run it inside a private D-Bus session:
//   tests/support/with-private-session.sh build/bench/halvio_agent_idle_bench [--seconds N]
// A wake-up is a context switch of any of the agent's threads (each one is the kernel running it
// again); the count over the quiet period is given per hour.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <map>
#include <string>
#include <thread>

namespace {

struct Sample {
    long pssKb = 0;
    long anonymousKb = 0;
    // Context switches so far, by thread.
    std::map<std::string, long> switches;
};

long figure(const std::filesystem::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    long total = 0;
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) == 0)
            total += std::stol(line.substr(key.size()));
    }
    return total;
}

Sample sampleOf(pid_t pid) {
    const std::filesystem::path folder = "/proc/" + std::to_string(pid);
    Sample sample;
    sample.pssKb = figure(folder / "smaps_rollup", "Pss:");
    sample.anonymousKb = figure(folder / "smaps_rollup", "Anonymous:");
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(folder / "task", error)) {
        sample.switches[task.path().filename().string()] =
            figure(task.path() / "status", "voluntary_ctxt_switches:") +
            figure(task.path() / "status", "nonvoluntary_ctxt_switches:");
    }
    return sample;
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    if (argc == 3 && std::string(argv[1]) == "--seconds")
        seconds = std::max(1, std::atoi(argv[2]));
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        std::fprintf(stderr, "needs a private D-Bus session: tests/support/with-private-session.sh %s\n",
                     argv[0]);
        return 2;
    }
    const char* agentArgv[] = {HALVIO_NOTIFIER_PATH, nullptr};
    GError* error = nullptr;
    GSubprocess* agent = g_subprocess_newv(agentArgv, G_SUBPROCESS_FLAGS_STDERR_SILENCE, &error);
    if (agent == nullptr) {
        std::fprintf(stderr, "could not start the agent: %s\n", error->message);
        return 1;
    }
    const pid_t pid = static_cast<pid_t>(std::stoi(g_subprocess_get_identifier(agent)));
    // Its start-up (the bus name, the store, the first plan) is not rest.
    std::this_thread::sleep_for(std::chrono::seconds{5});
    const auto before = sampleOf(pid);
    std::this_thread::sleep_for(std::chrono::seconds{seconds});
    const auto after = sampleOf(pid);
    std::map<std::string, std::string> threadNames;
    for (const auto& [thread, count] : after.switches) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/task/" + thread + "/comm");
        std::getline(comm, threadNames[thread]);
    }
    g_subprocess_force_exit(agent);
    g_object_unref(agent);

    // A thread that ended meanwhile (a worker of the start-up going idle) takes its count with it;
    // one that started counts whole.
    long woken = 0;
    for (const auto& [thread, count] : after.switches) {
        const auto earlier = before.switches.find(thread);
        const long more = count - (earlier != before.switches.end() ? earlier->second : 0);
        if (more > 0)
            std::printf("  thread %s (%s): %ld\n", thread.c_str(), threadNames[thread].c_str(), more);
        woken += more;
    }
    const double perHour = static_cast<double>(woken) * 3600.0 / seconds;
    std::printf("agent at rest for %d s: PSS %.1f MB, anonymous %.1f MB, %.0f wake-ups an hour\n", seconds,
                after.pssKb / 1024.0, after.anonymousKb / 1024.0, perHour);
    std::printf("goal: under 8 MB and 60 wake-ups an hour: %s\n",
                after.pssKb < 8 * 1024 && perHour < 60 ? "met" : "not met");
    return 0;
}
