/*
 * Simulates the main loop with a queue of posted work and a map of timers sorted by due time.
 * Posted work runs before due timers, and time moves only when the caller asks for it, so the
 * order of events in a test is repeatable.
 */
#include "async/VirtualLoop.h"

#include <date/tz.h>

namespace halvio::async {

VirtualLoop::VirtualLoop(std::chrono::system_clock::time_point start)
    : start_(start), now_(start), zone_(date::locate_zone("Etc/UTC")) {}

VirtualLoop::~VirtualLoop() {
    // Drop pending work first (it only refers to frames), then free the frames still waiting.
    auto posted = std::move(posted_);
    auto timers = std::move(timers_);
    posted.clear();
    timers.clear();
    destroyRemainingTasks();
}

void VirtualLoop::setZone(std::string_view name) {
    zone_ = date::locate_zone(name);
}

void VirtualLoop::post(std::function<void()> work) {
    posted_.push_back(std::move(work));
}

MainQueue::TimerId VirtualLoop::schedule(std::chrono::nanoseconds delay, std::function<void()> work) {
    const TimerId id = nextId_++;
    // Timers due at the same instant fire in the order they were scheduled, and a negative delay
    // counts as zero.
    const auto due = now_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                std::max(delay, std::chrono::nanoseconds::zero()));
    timers_.emplace(due, Timer{id, std::move(work)});
    return id;
}

void VirtualLoop::cancel(TimerId id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.id == id) {
            timers_.erase(it);
            return;
        }
    }
}

bool VirtualLoop::runOne() {
    if (!posted_.empty()) {
        // Taken out of the queue before it runs, because the work may itself post, schedule or
        // cancel.
        auto work = std::move(posted_.front());
        posted_.pop_front();
        work();
        return true;
    }
    if (!timers_.empty() && timers_.begin()->first <= now_) {
        auto work = std::move(timers_.begin()->second.work);
        timers_.erase(timers_.begin());
        work();
        return true;
    }
    return false;
}

void VirtualLoop::runUntilIdle() {
    while (runOne()) {
    }
}

void VirtualLoop::runTimersUntil(std::chrono::system_clock::time_point target) {
    runUntilIdle();
    // Work run here may add timers, and those due by the target run too: with a target 10 s ahead,
    // a timer at 4 s that schedules another 3 s later sees it run at 7 s.
    while (!timers_.empty() && timers_.begin()->first <= target) {
        now_ = std::max(now_, timers_.begin()->first);
        runUntilIdle();
    }
}

void VirtualLoop::advance(std::chrono::nanoseconds span) {
    const auto target = now_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(span);
    runTimersUntil(target);
    now_ = target;
    runUntilIdle();
}

void VirtualLoop::suspend(std::chrono::nanoseconds span) {
    const auto shift = std::chrono::duration_cast<std::chrono::system_clock::duration>(span);
    std::multimap<std::chrono::system_clock::time_point, Timer> shifted;
    // Due times and clock shift alike: a timer due 09:05 at 09:00, suspended for one hour, is due
    // 10:05 at 10:00, still five minutes off.
    for (auto& [due, timer] : timers_)
        shifted.emplace(due + shift, std::move(timer));
    timers_ = std::move(shifted);
    now_ += shift;
}

void VirtualLoop::runAll(std::chrono::nanoseconds limit) {
    runTimersUntil(now_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(limit));
}

} // namespace halvio::async
