/*
 * Swaps the process-wide Platform for in-memory and scripted objects as long as one struct lives.
 * The constructor installs them and the destructor installs an empty Platform. A test uses the
 * members to prepare data before the code runs and to read the effects afterwards. Lifetimes must
 * not overlap, because the first struct destroyed clears the Platform for the other as well.
 */
#pragma once

#include "async/VirtualLoop.h"
#include "platform/Platform.h"
#include "platform/testing/FakeNotificationCenter.h"
#include "platform/testing/FakeProcessActivity.h"
#include "platform/testing/ManualApplicationActivity.h"
#include "platform/testing/MemoryDefaults.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RecordingWebsiteData.h"
#include "platform/testing/RecordingWorkspace.h"
#include "platform/testing/ScriptedHttpClient.h"

#include <memory>

namespace halvio::fuzz {

// Fakes of every port on a virtual-time loop, installed for one input and dropped with it, so no
// input sees what an earlier one left in the shared objects.
struct FuzzPlatform {
    // Must stay the first member: members are initialised in declaration order, and the
    // notification centre and HTTP client below dereference it.
    std::shared_ptr<async::VirtualLoop> loop = std::make_shared<async::VirtualLoop>();
    std::shared_ptr<testing::MemorySecretStore> secrets = std::make_shared<testing::MemorySecretStore>();
    std::shared_ptr<testing::MemoryDefaults> defaults = std::make_shared<testing::MemoryDefaults>();
    std::shared_ptr<testing::FakeNotificationCenter> notifications =
        std::make_shared<testing::FakeNotificationCenter>(*loop);
    std::shared_ptr<testing::RecordingWebsiteData> websiteData =
        std::make_shared<testing::RecordingWebsiteData>();
    std::shared_ptr<testing::ScriptedHttpClient> http =
        std::make_shared<testing::ScriptedHttpClient>(*loop, *loop);
    std::shared_ptr<testing::RecordingWorkspace> workspace = std::make_shared<testing::RecordingWorkspace>();
    std::shared_ptr<testing::FakeProcessActivity> processActivity =
        std::make_shared<testing::FakeProcessActivity>();
    std::shared_ptr<testing::ManualApplicationActivity> applicationActivity =
        std::make_shared<testing::ManualApplicationActivity>();

    FuzzPlatform() {
        // The Platform gets shared pointers to the same objects, so what the code under test
        // changes is visible through the members.
        Platform::install(Platform{loop, loop, secrets, defaults, notifications, websiteData, http, workspace,
                                   processActivity, applicationActivity});
    }
    // Runs before the members are released, so the installed Platform lets go of the fakes first.
    ~FuzzPlatform() { Platform::install({}); }
    FuzzPlatform(const FuzzPlatform&) = delete;
    FuzzPlatform& operator=(const FuzzPlatform&) = delete;
};

} // namespace halvio::fuzz
