#pragma once

#include "async/MainQueue.h"

#include <chrono>
#include <functional>
#include <memory>

namespace halvio::web {

// How a main-frame load of the main web view ended before it committed.
enum class LoadFailure {
    // Cancelled or replaced by another load: not a failure to show.
    Cancelled,
    // Ended by the program's own decision (it became a download or was handed off): the page
    // shown before never left.
    InterruptedByPolicy,
    // Cancelled inside the network stack though nobody asked for it (seen with WebKitGTK 2.50 and
    // libsoup 3.2 on loads within a fraction of a second after the website data was cleared):
    // made again a little later, a few times, before it counts as failed.
    CancelledByNetwork,
    // A load of another host's address, handed off or failed there: the business page never
    // left, however long that load took.
    OtherSite,
    // Anything else, the program's own time limit included: the business cannot be reached.
    Failed,
};

// The page-load rules of the main web view: they drive the screen's offline card and the command
// bridge's readiness. Each change lands on a later turn of the queue, after the engine's callback
// has returned. The engine has no time limit of its own, so a load that has not committed 60 s
// after it started is stopped and counts as failed. A load the network stack cancelled on its own
// is made again after `againAfter`, up to `timesAgain` times, before it counts as failed.
class PageLoad {
public:
    static constexpr std::chrono::seconds loadLimit{60};
    static constexpr std::chrono::milliseconds againAfter{500};
    static constexpr int timesAgain = 3;

    // `setOffline` writes the screen's flag; `stopLoading` stops the engine's load, which then
    // reports a cancellation; `loadAgain` makes the load once more.
    PageLoad(std::shared_ptr<async::MainQueue> queue, std::function<void(bool)> setOffline,
             std::function<void()> stopLoading, std::function<void()> loadAgain);
    ~PageLoad();
    PageLoad(const PageLoad&) = delete;
    PageLoad& operator=(const PageLoad&) = delete;

    void started();
    void committed();
    // Reported by the engine after every load, also after a failed one; only a load that did
    // not fail counts as finished.
    void finished();
    void failedProvisionally(LoadFailure failure);
    // A failure once the page had started to arrive changes nothing, but the load did not finish.
    void failedAfterCommit();

private:
    void disarm();
    void later(std::function<void()> work);

    std::shared_ptr<async::MainQueue> queue_;
    std::function<void(bool)> setOffline_;
    std::function<void()> stopLoading_;
    std::function<void()> loadAgain_;
    async::MainQueue::TimerId limit_ = 0;
    async::MainQueue::TimerId again_ = 0;
    bool timedOut_ = false;
    bool failed_ = false;
    // Loads the network cancelled and that were made again since a page last committed.
    int timesMadeAgain_ = 0;
    // Whether the page on screen finished loading: a load that never commits leaves it there.
    bool shownPageFinished_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace halvio::web
