#include "platform/linux/GlibMainQueue.h"

namespace halvio {

struct GlibMainQueue::Pending {
    GlibMainQueue* queue;
    TimerId id;
    std::function<void()> work;
};

struct GlibMainQueue::AsideJob {
    std::function<void()> work;
    // Made, called and dropped on the main thread only.
    std::function<void()> done;
    std::weak_ptr<GlibMainQueue*> queue;
    GMainContext* context;
};

namespace {

// Decoding a reply is the heaviest work done aside; two threads keep a burst of them from
// taking every processor.
constexpr gint asideThreads = 2;

GThreadPool* asidePool(GFunc run) {
    static GThreadPool* pool = g_thread_pool_new(run, nullptr, asideThreads, FALSE, nullptr);
    return pool;
}

// Ready exactly when its ready time says so (an idle source would always be).
GSourceFuncs readyTimeSource{
    nullptr, nullptr, [](GSource*, GSourceFunc callback, gpointer data) { return callback(data); },
    nullptr, nullptr, nullptr};

} // namespace

GlibMainQueue::GlibMainQueue()
    : context_(g_main_context_ref_thread_default()),
      postedSource_(g_source_new(&readyTimeSource, sizeof(GSource))),
      alive_(std::make_shared<GlibMainQueue*>(this)) {
    g_source_set_priority(postedSource_, G_PRIORITY_DEFAULT);
    g_source_set_ready_time(postedSource_, -1);
    g_source_set_callback(postedSource_, &GlibMainQueue::runPosted, this, nullptr);
    g_source_set_name(postedSource_, "halvio posted work");
    g_source_attach(postedSource_, context_);
}

GlibMainQueue::~GlibMainQueue() {
    alive_.reset();
    // Destroyed but still referenced: a post while the rest goes away finds a source that
    // ignores it.
    g_source_destroy(postedSource_);
    // Dropping work may end tasks that post or cancel; nothing of it runs any more.
    while (!posted_.empty()) {
        auto posted = std::move(posted_);
        posted_.clear();
    }
    auto sources = std::move(sources_);
    sources_.clear();
    for (auto& [id, source] : sources) {
        g_source_destroy(source);
        g_source_unref(source);
    }
    destroyRemainingTasks();
    posted_.clear();
    g_source_unref(postedSource_);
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

gboolean GlibMainQueue::runPosted(gpointer data) {
    auto* queue = static_cast<GlibMainQueue*>(data);
    // Only what was waiting when the turn began: work posted meanwhile waits for the next one,
    // as it would for a source of its own.
    auto waiting = queue->posted_.size();
    const gint64 deadline =
        g_get_monotonic_time() + std::chrono::duration_cast<std::chrono::microseconds>(slice).count();
    do {
        auto work = std::move(queue->posted_.front());
        queue->posted_.pop_front();
        work();
    } while (--waiting > 0 && g_get_monotonic_time() < deadline);
    g_source_set_ready_time(queue->postedSource_, queue->posted_.empty() ? -1 : 0);
    return G_SOURCE_CONTINUE;
}

void GlibMainQueue::post(std::function<void()> work) {
    posted_.push_back(std::move(work));
    g_source_set_ready_time(postedSource_, 0);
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

gboolean GlibMainQueue::finishAside(gpointer data) {
    std::unique_ptr<AsideJob> job(static_cast<AsideJob*>(data));
    if (!job->queue.expired())
        job->done();
    g_main_context_unref(job->context);
    return G_SOURCE_REMOVE;
}

void GlibMainQueue::runAsideJob(gpointer data, gpointer) {
    auto* job = static_cast<AsideJob*>(data);
    job->work();
    job->work = nullptr;
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, &finishAside, job, nullptr);
    g_source_attach(source, job->context);
    g_source_unref(source);
}

void GlibMainQueue::runAside(std::function<void()> work, std::function<void()> done) {
    g_thread_pool_push(asidePool(&runAsideJob),
                       new AsideJob{std::move(work), std::move(done), alive_, g_main_context_ref(context_)},
                       nullptr);
}

} // namespace halvio
