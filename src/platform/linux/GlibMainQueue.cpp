#include "platform/linux/GlibMainQueue.h"

namespace halvio {

struct GlibMainQueue::Pending {
    GlibMainQueue* queue;
    TimerId id;
    std::function<void()> work;
};

GlibMainQueue::GlibMainQueue() : context_(g_main_context_ref_thread_default()) {}

GlibMainQueue::~GlibMainQueue() {
    auto sources = std::move(sources_);
    sources_.clear();
    for (auto& [id, source] : sources) {
        g_source_destroy(source);
        g_source_unref(source);
    }
    destroyRemainingTasks();
    g_main_context_unref(context_);
}

gboolean GlibMainQueue::dispatch(gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    auto* queue = pending->queue;
    if (auto it = queue->sources_.find(pending->id); it != queue->sources_.end()) {
        g_source_unref(it->second);
        queue->sources_.erase(it);
    }
    // The work may cancel or post; it runs after the source is forgotten.
    auto work = std::move(pending->work);
    work();
    return G_SOURCE_REMOVE;
}

async::MainQueue::TimerId GlibMainQueue::attach(GSource* source, std::function<void()> work) {
    const TimerId id = nextId_++;
    auto* pending = new Pending{this, id, std::move(work)};
    g_source_set_callback(source, &GlibMainQueue::dispatch, pending,
                          [](gpointer data) { delete static_cast<Pending*>(data); });
    g_source_attach(source, context_);
    sources_.emplace(id, source);
    return id;
}

void GlibMainQueue::post(std::function<void()> work) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    attach(source, std::move(work));
}

async::MainQueue::TimerId GlibMainQueue::schedule(std::chrono::nanoseconds delay,
                                                  std::function<void()> work) {
    // Round up: a timer must never fire before its delay has passed.
    const auto milliseconds =
        std::chrono::ceil<std::chrono::milliseconds>(std::max(delay, std::chrono::nanoseconds::zero()));
    GSource* source = g_timeout_source_new(static_cast<guint>(milliseconds.count()));
    return attach(source, std::move(work));
}

void GlibMainQueue::cancel(TimerId id) {
    if (auto it = sources_.find(id); it != sources_.end()) {
        g_source_destroy(it->second);
        g_source_unref(it->second);
        sources_.erase(it);
    }
}

} // namespace halvio
