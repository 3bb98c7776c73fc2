// Launch to the first frame of the program's window (the sign-in screen, signed out), and the
// memory of its processes then, against the least GTK window and the least libadwaita window. Run
// it inside a private desktop:
//   tests/support/with-display.sh build/bench/halvio_first_frame_bench [--runs N]
#include "../web/ChildRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace halvio::bench;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 5;
    if (argc == 3 && std::string(argv[1]) == "--runs")
        runs = std::max(1, std::atoi(argv[2]));
    if (std::getenv("DISPLAY") == nullptr || std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
        std::fprintf(stderr, "needs a private display and D-Bus session: tests/support/with-display.sh %s\n",
                     argv[0]);
        return 2;
    }
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    // The bare window twice: with GTK's default renderer, and with the CPU renderer the program
    // picks where drawing is software-only, so the program's own cost shows apart from that choice.
    struct Program {
        const char* label;
        std::filesystem::path path;
        const char* renderer;
        const char* argument;
        std::vector<double> ms;
        std::vector<double> pssMb;
    } programs[] = {{"bare", folder / "halvio_bench_bare_window", nullptr, "", {}, {}},
                    {"bare-cpu", folder / "halvio_bench_bare_window", "cairo", "", {}, {}},
                    {"adw-cpu", folder / "halvio_bench_bare_window", "cairo", "--adwaita", {}, {}},
                    {"halvio", folder / "halvio_bench_program", nullptr, "", {}, {}}};

    std::printf("%-7s %-8s %14s %8s\n", "run", "program", "first frame ms", "PSS MB");
    // One unmeasured round first: the disk cache and the session's services warm up.
    for (int round = 0; round <= runs; ++round) {
        for (auto& program : programs) {
            if (program.renderer != nullptr)
                g_setenv("GSK_RENDERER", program.renderer, TRUE);
            ChildRun run(program.path, program.argument);
            g_unsetenv("GSK_RENDERER");
            const auto shown = run.waitLoaded(std::chrono::seconds{30});
            if (!shown) {
                std::fprintf(stderr, "%s: %s\n", program.label, run.failure().c_str());
                return 1;
            }
            const double ms = static_cast<double>(shown->count()) / 1000.0;
            const double pssMb = static_cast<double>(run.processes().totalPssKb()) / 1024.0;
            std::printf("%-7s %-8s %14.1f %8.1f\n", round == 0 ? "warm-up" : std::to_string(round).c_str(),
                        program.label, ms, pssMb);
            if (round > 0) {
                program.ms.push_back(ms);
                program.pssMb.push_back(pssMb);
            }
        }
    }
    std::printf("\n%-8s %16s %12s\n", "program", "first frame ms", "PSS MB");
    for (const auto& program : programs)
        std::printf("%-8s %16.1f %12.1f\n", program.label, median(program.ms), median(program.pssMb));
    const auto& halvio = programs[3];
    for (const auto& other : {programs[1], programs[2]})
        std::printf("halvio / %s: first frame %.2f, PSS %.2f\n", other.label,
                    median(halvio.ms) / median(other.ms), median(halvio.pssMb) / median(other.pssMb));
    std::printf("adw-cpu / bare-cpu (what libadwaita costs): first frame %.2f, PSS %.2f\n",
                median(programs[2].ms) / median(programs[1].ms),
                median(programs[2].pssMb) / median(programs[1].pssMb));
    return 0;
}
