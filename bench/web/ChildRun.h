#pragma once

#include "ProcessTree.h"

#include <chrono>
#include <filesystem>
#include <gio/gio.h>
#include <optional>
#include <string>

namespace halvio::bench {

// One start of a window program on a page address, with cache, data, config and state folders of
// its own so that nothing carries over from an earlier run. Reads the program's "loaded" line;
// ends the program and every process it started when it goes.
class ChildRun {
public:
    ChildRun(const std::filesystem::path& program, const std::string& url);
    ~ChildRun();
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    // The time from spawning to the program's first "loaded" line, or nothing when it failed,
    // exited or took longer than `limit`.
    std::optional<std::chrono::microseconds> waitLoaded(std::chrono::milliseconds limit);
    ProcessTree processes() const;
    // What went wrong, with the end of the program's error output.
    std::string failure() const;

private:
    void readNextLine();
    void lineRead(char* line);
    void stop();

    std::filesystem::path folder_;
    GSubprocess* process_ = nullptr;
    GDataInputStream* output_ = nullptr;
    GCancellable* cancellable_;
    gint64 spawnedAt_ = 0;
    std::optional<gint64> loadedAt_;
    std::string failure_;
    bool ended_ = false;
};

} // namespace halvio::bench
