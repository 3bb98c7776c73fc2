/*
 * Holds the one Platform that the program uses and runs the registered hooks whenever one is
 * installed.
 */
#include "platform/Platform.h"

#include <cassert>
#include <vector>

namespace halvio {

namespace {
Platform& installed() {
    static Platform platform;
    return platform;
}
bool isInstalled = false;
// A local static is built on first use, so hooks can be registered even during static
// initialization.
std::vector<std::function<void()>>& dropHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
} // namespace

void Platform::install(Platform platform) {
    // Hooks run while the previous platform is still in place, and stay registered for the next
    // install.
    for (const auto& drop : dropHooks())
        drop();
    installed() = std::move(platform);
    isInstalled = true;
}

void Platform::onInstall(std::function<void()> dropInstance) {
    dropHooks().push_back(std::move(dropInstance));
}

const Platform& Platform::current() {
    assert(isInstalled && "Platform::install must run before the shared objects are used");
    return installed();
}

} // namespace halvio
