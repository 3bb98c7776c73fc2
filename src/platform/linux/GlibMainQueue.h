#pragma once

#include "async/MainQueue.h"

#include <glib.h>
#include <unordered_map>

namespace halvio {

// The main queue on a GLib main context (the thread-default one when constructed).
class GlibMainQueue final : public async::MainQueue {
public:
    GlibMainQueue();
    ~GlibMainQueue() override;

    void post(std::function<void()> work) override;
    TimerId schedule(std::chrono::nanoseconds delay, std::function<void()> work) override;
    void cancel(TimerId id) override;

    GMainContext* context() const { return context_; }

private:
    struct Pending;
    TimerId attach(GSource* source, std::function<void()> work);
    static gboolean dispatch(gpointer data);

    GMainContext* context_;
    std::unordered_map<TimerId, GSource*> sources_;
    TimerId nextId_ = 1;
};

} // namespace halvio
