/*
 * Assembles the Platform a load case runs on from real and in-memory ports, with counting wrappers
 * around the notification centre, the HTTP client and the process activity. The wrappers and the
 * queue are shared between the Platform and this object, so a case reads the very counters that
 * the program's calls go through. A case installs platform() and then stores the link before it
 * starts its load.
 */
#include "LoadPorts.h"

#include "notifier/DesktopNotificationCenter.h"
#include "platform/linux/KeyFileDefaults.h"
#include "platform/linux/SoupHttpClient.h"
#include "platform/linux/SystemClock.h"
#include "platform/testing/FakeNotificationCenter.h"
#include "platform/testing/ManualApplicationActivity.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RecordingWebsiteData.h"
#include "platform/testing/RecordingWorkspace.h"
#include "session/Keychain.h"
#include "session/Session.h"

#include <gio/gio.h>

namespace halvio::bench {

std::string tlsFile(const char* name) {
    return (std::filesystem::path(HALVIO_LOAD_TLS_FOLDER) / name).string();
}

// Const although it writes, because the change is in the secret store that platform_ points to.
// The constructor must have filled platform_ first.
void LoadPorts::storeLink(guint16 port) const {
    Keychain::save(*platform_.secrets, Session::credentialAccount,
                   "https://acme.halvio.localhost:" + std::to_string(port) +
                       "/?key=abcdefghijklmnopqrstuvwx");
}

LoadPorts::LoadPorts(const std::filesystem::path& folder, bool desktopCenter)
    : queue_(std::make_shared<GlibMainQueue>()), desktopCenter_(desktopCenter) {
    // The desktop centre gets the clock as a plain reference; the shared pointer placed in
    // platform_ keeps the clock alive once the constructor returns.
    auto clock = std::make_shared<SystemClock>();
    std::shared_ptr<NotificationCenter> center;
    if (desktopCenter)
        // No agent path: the bus alone is asked to start the agent, and none is installed there.
        center = std::make_shared<notifier::DesktopNotificationCenter>(
            *queue_, *clock, (folder / "notifications.db").string(), std::string());
    else
        center = std::make_shared<testing::FakeNotificationCenter>(*queue_);
    // Either centre ends up behind the same wrapper, so the counts are read in one way whichever
    // was chosen.
    center_ = std::make_shared<CountingNotificationCenter>(std::move(center));
    activity_ = std::make_shared<CountingProcessActivity>();

    http_ = std::make_shared<CountingHttpClient>(SoupHttpClient::trustingOnly(tlsFile("ca.pem")));

    // The ports are matched by position, so their order must stay the one Platform takes. This
    // comes last because it copies pointers set above; an earlier copy would hold null ones.
    platform_ = Platform{queue_,
                         clock,
                         std::make_shared<testing::MemorySecretStore>(),
                         std::make_shared<KeyFileDefaults>((folder / "defaults.ini").string()),
                         center_,
                         std::make_shared<testing::RecordingWebsiteData>(),
                         http_,
                         std::make_shared<testing::RecordingWorkspace>(),
                         activity_,
                         std::make_shared<testing::ManualApplicationActivity>()};
}

} // namespace halvio::bench
