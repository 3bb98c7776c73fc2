/*
 * Puts test doubles behind the program's global Platform, so that code under test runs with no
 * real network, keychain or clock. The loop is the shared centre: notifications and HTTP are built
 * on it, and advancing its virtual time is how a test makes time pass. The fixture installs the
 * fakes before each test body and replaces them with an empty Platform afterwards; tests script or
 * inspect them through `fakes`.
 */
#pragma once

#include "async/VirtualLoop.h"
#include "platform/BuildSettings.h"
#include "platform/Platform.h"
#include "platform/testing/FakeNotificationCenter.h"
#include "platform/testing/FakeProcessActivity.h"
#include "platform/testing/ManualApplicationActivity.h"
#include "platform/testing/MemoryDefaults.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RecordingWebsiteData.h"
#include "platform/testing/RecordingWorkspace.h"
#include "platform/testing/ScriptedHttpClient.h"

#include <date/tz.h>
#include <gtest/gtest.h>
#include <memory>

namespace halvio::testing {

// Fakes of every port on one virtual-time loop.
struct FakePlatform {
    // Must stay the first member: members are initialised in declaration order, and two later
    // initialisers dereference it.
    std::shared_ptr<async::VirtualLoop> loop = std::make_shared<async::VirtualLoop>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<FakeNotificationCenter> notifications = std::make_shared<FakeNotificationCenter>(*loop);
    std::shared_ptr<RecordingWebsiteData> websiteData = std::make_shared<RecordingWebsiteData>();
    std::shared_ptr<ScriptedHttpClient> http = std::make_shared<ScriptedHttpClient>(*loop, *loop);
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    std::shared_ptr<FakeProcessActivity> processActivity = std::make_shared<FakeProcessActivity>();
    std::shared_ptr<ManualApplicationActivity> applicationActivity =
        std::make_shared<ManualApplicationActivity>();

    // Initialisation is by position, so the order here must follow the members of Platform. The
    // loop fills the first two places.
    Platform ports() const {
        return Platform{loop,        loop, secrets,   defaults,        notifications,
                        websiteData, http, workspace, processActivity, applicationActivity};
    }
};

// Installs fresh fakes for each test, so every shared object starts anew.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { Platform::install(fakes.ports()); }
    // Runs before `fakes` is destroyed, so the installed Platform is replaced while the fakes
    // still exist.
    void TearDown() override { Platform::install({}); }

    // Sets the computer's zone and moves the clock to a wall time in it.
    void setClock(std::string_view zone, date::local_seconds wallTime) {
        fakes.loop->setZone(zone);
        // When clocks go back, a wall time such as 02:30 occurs twice; `earliest` takes the first
        // instead of throwing.
        const auto target = fakes.loop->zone().to_sys(wallTime, date::choose::earliest);
        // The virtual clock is only moved forward. A target in the past fails the test with the
        // zone already changed.
        ASSERT_GE(target, fakes.loop->now());
        fakes.loop->advance(target - fakes.loop->now());
    }
    // Stores a sign-in link as a signed-in computer has it.
    void storeLink(const std::string& link) {
        fakes.secrets->add(build::keychainService, "signin-link", "Halvio sign-in", link);
    }

    FakePlatform fakes;
};

} // namespace halvio::testing
