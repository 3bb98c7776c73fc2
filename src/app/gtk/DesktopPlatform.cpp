#include "app/gtk/DesktopPlatform.h"

#include "app/FirstScreen.h"
#include "app/gtk/HalvioApplication.h"
#include "app/gtk/WebEngineModule.h"
#include "notifier/AgentPath.h"
#include "notifier/DesktopNotificationCenter.h"
#include "notifier/NotificationStore.h"
#include "platform/BuildSettings.h"
#include "platform/DeferredHttpClient.h"
#include "platform/gtk/GtkProcessActivity.h"
#include "platform/gtk/WindowActivity.h"
#include "platform/linux/GioWorkspace.h"
#include "platform/linux/GlibMainQueue.h"
#include "platform/linux/KeyFileDefaults.h"
#include "platform/linux/LibsecretStore.h"
#include "platform/linux/PrivateFolders.h"
#include "platform/linux/SoupHttpClient.h"
#include "platform/linux/SystemClock.h"
#include "web/gtk/EngineSettings.h"

#include <gio/gio.h>
#include <glibmm/main.h>

namespace halvio::app::gtk {

namespace {

// Development builds talk to a local stand-in of the service signed by their own CA; every
// other build trusts the system's authorities.
std::shared_ptr<HttpClient> httpClient() {
    const std::string authority(build::developmentCertificateAuthority);
    if (authority.empty())
        return std::make_shared<SoupHttpClient>();
    return SoupHttpClient::trustingOnly(authority);
}

// Stored data of earlier runs is there to remove even when this run has shown no page yet.
class EngineWebsiteData final : public WebsiteData {
public:
    void removeAll(std::function<void()> then) override {
        if (!engine_)
            engine_ = WebEngineModule::screens().websiteData();
        engine_->removeAll(std::move(then));
    }

private:
    std::shared_ptr<WebsiteData> engine_;
};

Platform makeDesktopPlatform(const Glib::RefPtr<Gtk::Application>& application,
                             std::shared_ptr<KeyFileDefaults> defaults) {
    // Before the engine or the store writes anything there.
    for (const auto& folder : programFolders())
        makePrivateFolder(folder);
    web::gtk::configureEngine();
    auto queue = std::make_shared<GlibMainQueue>();
    auto clock = std::make_shared<SystemClock>();
    Platform platform;
    platform.queue = queue;
    platform.clock = clock;
    auto secrets = std::make_shared<LibsecretStore>();
    // The session's first read happens before the window is chosen: a person typing the keyring's
    // password takes longer than the store's limit, and is waited for.
    secrets->waitForUnlockOnNextLookup();
    platform.secrets = secrets;
    platform.defaults = std::move(defaults);
    platform.notifications = std::make_shared<notifier::DesktopNotificationCenter>(
        *queue, *clock, notifier::NotificationStore::defaultPath(), notifier::agentPath());
    platform.websiteData = std::make_shared<EngineWebsiteData>();
    // Its TLS backend is loaded once the first screen is up, unless a request needs it before.
    auto http = std::make_shared<DeferredHttpClient>(&httpClient);
    Glib::signal_idle().connect_once([made = std::weak_ptr<DeferredHttpClient>(http)] {
        if (const auto client = made.lock())
            client->makeNow();
    });
    platform.http = http;
    platform.workspace = std::make_shared<GioWorkspace>(web::gtk::environmentForThisProgramOnly());
    platform.processActivity = std::make_shared<GtkProcessActivity>(application);
    platform.applicationActivity = std::make_shared<WindowActivity>(application, *queue);
    return platform;
}

} // namespace

Platform makeDesktopPlatform(const Glib::RefPtr<Gtk::Application>& application) {
    return makeDesktopPlatform(application, std::make_shared<KeyFileDefaults>());
}

Glib::RefPtr<HalvioApplication> makeDesktopApplication() {
    WebEngineModule::holdFile();
    auto defaults = std::make_shared<KeyFileDefaults>();
    std::function<void()> asGtkStarts;
    // Not sooner: the application's first threads (its bus connection's) would wait for it.
    if (FirstScreen::wasBusinessPage(*defaults))
        asGtkStarts = &WebEngineModule::loadAhead;
    return HalvioApplication::create(
        [defaults = std::move(defaults)](const auto& application) {
            return makeDesktopPlatform(application, defaults);
        },
        std::move(asGtkStarts));
}

} // namespace halvio::app::gtk
