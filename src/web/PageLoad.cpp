#include "web/PageLoad.h"

#include "web/WebCommands.h"

namespace halvio::web {

PageLoad::PageLoad(std::shared_ptr<async::MainQueue> queue, std::function<void(bool)> setOffline,
                   std::function<void()> stopLoading, std::function<void()> loadAgain)
    : queue_(std::move(queue)), setOffline_(std::move(setOffline)), stopLoading_(std::move(stopLoading)),
      loadAgain_(std::move(loadAgain)) {}

PageLoad::~PageLoad() {
    *alive_ = false;
    disarm();
    if (again_ != 0)
        queue_->cancel(again_);
}

void PageLoad::disarm() {
    if (limit_ != 0)
        queue_->cancel(std::exchange(limit_, 0));
}

// Work for a later turn that is dropped when the screen's web view is gone by then.
void PageLoad::later(std::function<void()> work) {
    queue_->post([alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
        if (alive.lock())
            work();
    });
}

void PageLoad::started() {
    disarm();
    // Another load came first: it stands for the one that was to be made again.
    if (again_ != 0)
        queue_->cancel(std::exchange(again_, 0));
    timedOut_ = false;
    failed_ = false;
    limit_ = queue_->schedule(loadLimit, [this] {
        limit_ = 0;
        timedOut_ = true;
        stopLoading_();
    });
    later([] { WebCommands::shared().pageReady = false; });
}

void PageLoad::committed() {
    disarm();
    shownPageFinished_ = false;
    timesMadeAgain_ = 0;
}

void PageLoad::finished() {
    disarm();
    if (std::exchange(failed_, false))
        return;
    shownPageFinished_ = true;
    later([this] {
        setOffline_(false);
        WebCommands::shared().pageFinished();
    });
}

void PageLoad::failedAfterCommit() {
    disarm();
    failed_ = true;
}

void PageLoad::failedProvisionally(LoadFailure failure) {
    disarm();
    failed_ = true;
    if (std::exchange(timedOut_, false) && failure != LoadFailure::OtherSite)
        failure = LoadFailure::Failed;
    switch (failure) {
    case LoadFailure::Cancelled:
        break;
    case LoadFailure::OtherSite:
    case LoadFailure::InterruptedByPolicy:
        // The engine reported a start for a load the program ended, or one that was never the
        // business's; the page before it is still there, as ready as it was.
        if (shownPageFinished_)
            later([] { WebCommands::shared().pageFinished(); });
        break;
    case LoadFailure::CancelledByNetwork:
        if (timesMadeAgain_ < timesAgain) {
            ++timesMadeAgain_;
            again_ = queue_->schedule(againAfter, [this] {
                again_ = 0;
                loadAgain_();
            });
            break;
        }
        later([this] { setOffline_(true); });
        break;
    case LoadFailure::Failed:
        later([this] { setOffline_(true); });
        break;
    }
}

} // namespace halvio::web
