#pragma once

#include "async/MainQueue.h"

#include <deque>
#include <glib.h>
#include <memory>
#include <unordered_map>

namespace halvio {

// The main queue on a GLib main context (the thread-default one when constructed).
class GlibMainQueue final : public async::MainQueue {
public:
    // Posted work runs in slices of about this long, so that a burst of it never keeps input,
    // drawing and timers waiting for more than a frame.
    static constexpr std::chrono::milliseconds slice{5};

    GlibMainQueue();
    ~GlibMainQueue() override;

    void post(std::function<void()> work) override;
    TimerId schedule(std::chrono::nanoseconds delay, std::function<void()> work) override;
    void cancel(TimerId id) override;
    // On a small pool of worker threads shared by every queue of the process.
    void runAside(std::function<void()> work, std::function<void()> done) override;

    GMainContext* context() const { return context_; }

private:
    struct Pending;
    struct AsideJob;
    TimerId attach(GSource* source, std::function<void()> work);
    static gboolean dispatch(gpointer data);
    static gboolean runPosted(gpointer data);
    static void runAsideJob(gpointer data, gpointer);
    static gboolean finishAside(gpointer data);

    GMainContext* context_;
    std::unordered_map<TimerId, GSource*> sources_;
    TimerId nextId_ = 1;
    // One source for all posted work, ready while any is waiting.
    GSource* postedSource_;
    std::deque<std::function<void()>> posted_;
    // Work done aside comes back only while this is alive.
    std::shared_ptr<GlibMainQueue*> alive_;
};

} // namespace halvio
