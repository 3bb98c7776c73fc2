#pragma once

#include <functional>

typedef struct _GCancellable GCancellable;
typedef struct _GDBusConnection GDBusConnection;
typedef struct _GObject GObject;
typedef struct _GAsyncResult GAsyncResult;
typedef struct _GVariant GVariant;

namespace halvio::notifier {

// Tells when the computer woke from sleep: logind's PrepareForSleep(false) on the system bus.
// Without a system bus or logind it never tells, and nothing else changes.
class SleepWatch {
public:
    explicit SleepWatch(std::function<void()> onWake);
    ~SleepWatch();
    SleepWatch(const SleepWatch&) = delete;
    SleepWatch& operator=(const SleepWatch&) = delete;

private:
    static void onBus(GObject* source, GAsyncResult* result, void* self);
    static void onSignal(GDBusConnection* bus, const char* sender, const char* path, const char* interface,
                         const char* name, GVariant* parameters, void* self);

    std::function<void()> onWake_;
    GCancellable* cancellable_;
    GDBusConnection* bus_ = nullptr;
    unsigned subscription_ = 0;
};

} // namespace halvio::notifier
