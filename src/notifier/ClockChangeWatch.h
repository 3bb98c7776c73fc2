#pragma once

#include <filesystem>
#include <functional>

typedef struct _GFileMonitor GFileMonitor;

namespace halvio::notifier {

// Tells when the wall clock is set (the kernel cancels a timer armed against it) or the local
// time zone changes (its file is replaced or rewritten), so that a schedule of wall times can
// sleep until its next time instead of looking at the clock every minute.
class ClockChangeWatch {
public:
    static constexpr const char* systemZoneFile = "/etc/localtime";

    explicit ClockChangeWatch(std::function<void()> onChange,
                              const std::filesystem::path& zoneFile = systemZoneFile);
    ~ClockChangeWatch();
    ClockChangeWatch(const ClockChangeWatch&) = delete;
    ClockChangeWatch& operator=(const ClockChangeWatch&) = delete;

    // False where the system offers no such timer; the caller then has to look by itself.
    bool watchesClock() const { return timer_ >= 0; }

private:
    bool arm();
    // False once the timer could not be armed again.
    bool timerFired();

    std::function<void()> onChange_;
    int timer_ = -1;
    unsigned timerSource_ = 0;
    GFileMonitor* zoneMonitor_ = nullptr;
};

} // namespace halvio::notifier
