/*
 * Joins a real GLib queue and system clock with fakes for the other ports and hands the set out as
 * one Platform. A test builds it around its queue, gives `ports()` to the code under test, and
 * keeps the struct to reach the fakes through their concrete types.
 */
#pragma once

#include "platform/Platform.h"
#include "platform/linux/GlibMainQueue.h"
#include "platform/linux/SystemClock.h"
#include "platform/testing/FakeNotificationCenter.h"
#include "platform/testing/FakeProcessActivity.h"
#include "platform/testing/ManualApplicationActivity.h"
#include "platform/testing/MemoryDefaults.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RecordingWebsiteData.h"
#include "platform/testing/RecordingWorkspace.h"
#include "platform/testing/ScriptedHttpClient.h"

#include <memory>

namespace halvio::testing {

// Fakes of every port but the main loop and the clock, which are the real ones: for tests that
// drive real widgets and the web engine.
struct RealLoopFakes {
    // `mainQueue` must not be null: member initialisers below dereference it while the struct is
    // being built.
    explicit RealLoopFakes(std::shared_ptr<GlibMainQueue> mainQueue) : queue(std::move(mainQueue)) {}

    // Members are initialised in declaration order, so `queue` and `clock` must stay above
    // `notifications` and `http`, whose initialisers dereference them.
    std::shared_ptr<GlibMainQueue> queue;
    std::shared_ptr<SystemClock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<FakeNotificationCenter> notifications = std::make_shared<FakeNotificationCenter>(*queue);
    std::shared_ptr<RecordingWebsiteData> websiteData = std::make_shared<RecordingWebsiteData>();
    std::shared_ptr<ScriptedHttpClient> http = std::make_shared<ScriptedHttpClient>(*queue, *clock);
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    std::shared_ptr<FakeProcessActivity> processActivity = std::make_shared<FakeProcessActivity>();
    std::shared_ptr<ManualApplicationActivity> applicationActivity =
        std::make_shared<ManualApplicationActivity>();

    // Copies the shared pointers, so platforms from repeated calls share one set of fakes.
    Platform ports() const {
        return Platform{queue,       clock, secrets,   defaults,        notifications,
                        websiteData, http,  workspace, processActivity, applicationActivity};
    }
};

} // namespace halvio::testing
