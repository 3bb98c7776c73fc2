#pragma once

#include "async/VirtualLoop.h"
#include "platform/Platform.h"
#include "platform/testing/FakeNotificationCenter.h"
#include "platform/testing/MemoryDefaults.h"
#include "platform/testing/MemorySecretStore.h"
#include "platform/testing/RecordingWebsiteData.h"

#include <gtest/gtest.h>
#include <memory>

namespace halvio::testing {

// Fakes of every port on one virtual-time loop.
struct FakePlatform {
    std::shared_ptr<async::VirtualLoop> loop = std::make_shared<async::VirtualLoop>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    std::shared_ptr<MemoryDefaults> defaults = std::make_shared<MemoryDefaults>();
    std::shared_ptr<FakeNotificationCenter> notifications = std::make_shared<FakeNotificationCenter>(*loop);
    std::shared_ptr<RecordingWebsiteData> websiteData = std::make_shared<RecordingWebsiteData>();

    Platform ports() const {
        return Platform{loop, loop, secrets, defaults, notifications, websiteData};
    }
};

// Installs fresh fakes for each test, so every shared object starts anew.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { Platform::install(fakes.ports()); }
    void TearDown() override { Platform::install({}); }

    FakePlatform fakes;
};

} // namespace halvio::testing
