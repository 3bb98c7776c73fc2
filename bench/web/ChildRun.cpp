/*
 * Starts a program with its own XDG folders, reads its standard output line by line on the default
 * GLib main context and turns the first "loaded" line into a load time. Lines arrive only while
 * that context runs, as it does inside waitLoaded() and stop(). Each line read schedules the next,
 * until the output ends. When the start fails, process_ stays null, which waitLoaded(),
 * processes() and stop() test first.
 */
#include "ChildRun.h"

#include "LoopWait.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <vector>

namespace halvio::bench {

namespace {

std::filesystem::path newFolder() {
    // g_mkdtemp writes the final name over the six X's in place, so the text must be modifiable
    // and is the result afterwards. An empty path reports failure.
    std::string pattern = (std::filesystem::path(g_get_tmp_dir()) / "halvio-web-bench.XXXXXX").string();
    if (g_mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

bool alive(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return false;
    // The program name stands in parentheses and may itself contain one, so the last closing one
    // counts; the state letter follows after a blank. In "77 (a) b) Z 1" that is Z, a zombie,
    // which has ended and merely waits to be reaped.
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

} // namespace

ChildRun::ChildRun(const std::filesystem::path& program, const std::string& url)
    : folder_(newFolder()), cancellable_(g_cancellable_new()) {
    if (folder_.empty()) {
        failure_ = "no temporary folder";
        return;
    }
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
        const auto path = folder_ / name;
        std::filesystem::create_directories(path);
        g_subprocess_launcher_setenv(launcher, name, path.c_str(), TRUE);
    }
    // With a file instead of a pipe, nothing has to drain the error output while the program runs.
    g_subprocess_launcher_set_stderr_file_path(launcher, (folder_ / "stderr.log").c_str());
    const std::string programText = program.string();
    const char* argv[] = {programText.c_str(), url.c_str(), nullptr};
    GError* error = nullptr;
    // The monotonic clock is shared by all processes, so the child's printed reading can be
    // subtracted from.
    spawnedAt_ = g_get_monotonic_time();
    process_ = g_subprocess_launcher_spawnv(launcher, argv, &error);
    g_object_unref(launcher);
    if (process_ == nullptr) {
        failure_ = std::string("spawn: ") + error->message;
        g_error_free(error);
        return;
    }
    output_ = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    readNextLine();
}

ChildRun::~ChildRun() {
    // Comes first, as it needs the process and runs the loop, where lineRead() may still be called
    // on this object. The folder goes last, once the program no longer writes to it.
    stop();
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    if (output_ != nullptr)
        g_object_unref(output_);
    if (process_ != nullptr)
        g_object_unref(process_);
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

void ChildRun::readNextLine() {
    g_data_input_stream_read_line_async(
        output_, G_PRIORITY_DEFAULT, cancellable_,
        +[](GObject* stream, GAsyncResult* result, gpointer self) {
            GError* error = nullptr;
            char* line =
                g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(stream), result, nullptr, &error);
            // Cancelled only when the run is going away: it must not be touched then.
            if (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
                g_error_free(error);
                return;
            }
            // Other read errors leave the line null, which lineRead() treats as the end of output.
            if (error != nullptr)
                g_error_free(error);
            static_cast<ChildRun*>(self)->lineRead(line);
        },
        this);
}

void ChildRun::lineRead(char* line) {
    if (line == nullptr) {
        ended_ = true;
        if (!loadedAt_ && failure_.empty())
            failure_ = "the program ended before the page loaded";
        return;
    }
    const std::string text(line);
    g_free(line);
    // The prefix is 7 characters long, so "loaded 5812000" gives 5812000. A later load doesn't
    // replace the first.
    if (text.rfind("loaded ", 0) == 0 && !loadedAt_)
        loadedAt_ = g_ascii_strtoll(text.c_str() + 7, nullptr, 10);
    else if (text.rfind("failed ", 0) == 0 && failure_.empty())
        failure_ = text;
    readNextLine();
}

std::optional<std::chrono::microseconds> ChildRun::waitLoaded(std::chrono::milliseconds limit) {
    if (process_ == nullptr)
        return std::nullopt;
    runLoopUntil([this] { return loadedAt_ || ended_ || !failure_.empty(); }, limit);
    if (!loadedAt_) {
        if (failure_.empty())
            failure_ = "no load within " + std::to_string(limit.count()) + " ms";
        return std::nullopt;
    }
    // Both are in microseconds: spawned at 5000000 and loaded at 5812000 makes 812 ms.
    return std::chrono::microseconds{*loadedAt_ - spawnedAt_};
}

ProcessTree ChildRun::processes() const {
    if (process_ == nullptr)
        return {};
    return ProcessTree::of(
        static_cast<pid_t>(g_ascii_strtoll(g_subprocess_get_identifier(process_), nullptr, 10)));
}

std::string ChildRun::failure() const {
    std::ifstream file(folder_ / "stderr.log");
    const std::string errors((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto tail = errors.size() > 2000 ? errors.substr(errors.size() - 2000) : errors;
    return failure_ + (tail.empty() ? "" : "\n" + tail);
}

void ChildRun::stop() {
    // GLib gives no identifier once the child has been reaped, so there would be no pid to walk
    // from.
    if (process_ == nullptr || g_subprocess_get_identifier(process_) == nullptr)
        return;
    // Taken before the program goes: its helpers are then no longer its descendants.
    std::vector<pid_t> tree;
    const auto before = processes();
    for (const auto& member : before.members())
        tree.push_back(member.pid);
    g_subprocess_send_signal(process_, SIGTERM);
    const auto anyAlive = [&tree] {
        for (const pid_t pid : tree) {
            if (alive(pid))
                return true;
        }
        return false;
    };
    // SIGTERM went to the program alone, which gives it the chance to end its helpers itself.
    // Whatever of the noted tree still lives after three seconds is killed, and the second wait
    // lets those deaths take effect before the caller goes on.
    if (!runLoopUntil([&] { return !anyAlive(); }, std::chrono::seconds{3})) {
        for (const pid_t pid : tree) {
            if (alive(pid))
                kill(pid, SIGKILL);
        }
        runLoopUntil([&] { return !anyAlive(); }, std::chrono::seconds{3});
    }
}

} // namespace halvio::bench
