#pragma once

#include "CountingPorts.h"
#include "platform/Platform.h"
#include "platform/linux/GlibMainQueue.h"

#include <filesystem>
#include <memory>
#include <string>

namespace halvio::bench {

// Where the test CA and the loopback server's certificate live.
std::string tlsFile(const char* name);

// The program's real ports where a load goes through them: the GLib main queue and clock, the
// settings file (in a folder of its own), libsoup trusting the test CA, and the desktop
// notification centre with its SQLite store (or the in-memory one), both counted. Secrets stay in
// memory: no keyring is part of any load here.
class LoadPorts {
public:
    // `desktopCenter`: the real centre; else the in-memory one.
    LoadPorts(const std::filesystem::path& folder, bool desktopCenter);

    const Platform& platform() const { return platform_; }
    GlibMainQueue& queue() const { return *queue_; }
    CountingNotificationCenter& center() const { return *center_; }
    CountingHttpClient& http() const { return *http_; }
    CountingProcessActivity& activity() const { return *activity_; }
    bool desktopCenter() const { return desktopCenter_; }
    // Signs in to the business whose feeds `port` serves. Stored as it is: a sign-in through the
    // session would keep no port.
    void storeLink(guint16 port) const;

private:
    std::shared_ptr<GlibMainQueue> queue_;
    std::shared_ptr<CountingNotificationCenter> center_;
    std::shared_ptr<CountingHttpClient> http_;
    std::shared_ptr<CountingProcessActivity> activity_;
    bool desktopCenter_;
    Platform platform_;
};

} // namespace halvio::bench
