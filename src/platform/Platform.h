#pragma once

#include "async/Clock.h"
#include "async/MainQueue.h"
#include "platform/ApplicationActivity.h"
#include "platform/Defaults.h"
#include "platform/HttpClient.h"
#include "platform/NotificationCenter.h"
#include "platform/ProcessActivity.h"
#include "platform/SecretStore.h"
#include "platform/WebsiteData.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace halvio {

// The ports the long-lived objects are built on, installed once by the entry point (real
// backends) or by each test (fakes).
struct Platform {
    std::shared_ptr<async::MainQueue> queue;
    std::shared_ptr<async::Clock> clock;
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<Defaults> defaults;
    std::shared_ptr<NotificationCenter> notifications;
    std::shared_ptr<WebsiteData> websiteData;
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<ProcessActivity> processActivity;
    std::shared_ptr<ApplicationActivity> applicationActivity;

    // Installing starts a new generation and drops the shared instances made for the earlier
    // one; they are made again from the new ports on their next use.
    static void install(Platform platform);
    // Called by each shared instance holder on its first use, so that install can drop it.
    static void onInstall(std::function<void()> dropInstance);
    static const Platform& current();
};

} // namespace halvio
