#pragma once

#include "Footprint.h"
#include "TurnWatch.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace halvio::bench {

struct LoadOptions {
    // Quiet time before the first memory reading and after the load, before the second.
    double settleSeconds = 3.0;
    // How long the page posts messages.
    double pageSeconds = 5.0;
    // Items of the large reminders reply, and how many refreshes fetch it one after the other.
    int items = 10000;
    int feedRefreshes = 5;
    // Refreshes of each scheduler asked for at once, and the items of the reminders reply then.
    int burst = 500;
    int burstItems = 100;
    // How often each case's load is repeated; memory is read after the first and the last.
    int rounds = 2;
    // The desktop notification centre (SQLite store); else the in-memory one.
    bool desktopCenter = true;
    // Where the driver serves the business's feeds to the case (from its own process, so that the
    // server's memory and work are not the case's).
    unsigned short feedPort = 0;
};

// The feeds the driver serves to a case: body by path.
std::map<std::string, std::string> feedsFor(const std::string& name, const LoadOptions& options);

// What one run of a case measured: named figures and a line saying what work was done, printed
// for the driver as "figure NAME VALUE" and "work TEXT".
class CaseResult {
public:
    void add(std::string name, double value) { figures_.emplace_back(std::move(name), value); }
    void work(std::string text) { work_ = std::move(text); }
    void turns(const TurnWatch& watch);
    void memory(const char* moment, const Footprint& footprint);
    // What every case ends with: memory after its only round (the rounds before read their own),
    // the loop's turns, memory once the free heap is given back, and the tasks alive before and
    // after the load.
    void closeRounds(const TurnWatch& watch, int rounds, std::size_t tasksBefore, std::size_t tasksAfter);
    void print() const;

private:
    std::vector<std::pair<std::string, double>> figures_;
    std::string work_;
};

// Each case runs in a process of its own, with its own XDG folders under `folder`.
int pageMessagesCase(const LoadOptions& options, const std::filesystem::path& folder, CaseResult& result);
int remindersFeedCase(const LoadOptions& options, const std::filesystem::path& folder, CaseResult& result);
int refreshBurstCase(const LoadOptions& options, const std::filesystem::path& folder, CaseResult& result);

// Runs the default main context until `done` holds, or fails after `limit`.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
// Runs the default main context for `seconds`.
void settle(double seconds);

} // namespace halvio::bench
