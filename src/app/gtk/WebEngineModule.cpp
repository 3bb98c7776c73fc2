#include "app/gtk/WebEngineModule.h"

#include "platform/BuildSettings.h"
#include "platform/linux/HeldLibrary.h"
#include "web/BuiltOrInstalledFolder.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace halvio::app::gtk {

namespace {

web::gtk::WebScreens* loaded = nullptr;
std::unique_ptr<HeldLibrary> held;

struct Opened {
    void* module = nullptr;
    std::string error;
};

// Run from the build tree, the module built there; else the installed one. Never a path the
// environment chooses: the module is code run in the program.
std::filesystem::path modulePath() {
    return web::builtOrInstalledFolderOfThisProgram(std::string(build::buildTreeWebEngineFolder),
                                                    std::string(build::webEngineFolder)) /
           std::string(build::webEngineModule);
}

[[noreturn]] void cannotLoad(const std::string& why) {
    std::fprintf(stderr, "halvio: the web engine cannot be loaded: %s\n", why.c_str());
    std::exit(EXIT_FAILURE);
}

Opened open() {
    if (!held)
        held = std::make_unique<HeldLibrary>(modulePath());
    Opened opened;
    // Global, as if linked: the engine's libraries look some of their own symbols up by name.
    opened.module = held->load(RTLD_NOW | RTLD_GLOBAL, opened.error);
    return opened;
}

// Joined before the program's statics go, should it end before anything asked for the module.
struct AheadLoading {
    std::thread thread;
    Opened opened;

    ~AheadLoading() {
        if (thread.joinable())
            thread.join();
    }
} ahead;

web::gtk::WebScreens* load() {
    Opened opened;
    if (ahead.thread.joinable()) {
        ahead.thread.join();
        opened = ahead.opened;
    } else {
        opened = open();
    }
    if (opened.module == nullptr)
        cannotLoad(opened.error);
    using Entry = web::gtk::WebScreens* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(opened.module, "halvio_web_screens"));
    if (entry == nullptr)
        cannotLoad(held->path().string() + " has no entry point");
    return entry();
}

} // namespace

web::gtk::WebScreens& WebEngineModule::screens() {
    if (loaded == nullptr)
        loaded = load();
    return *loaded;
}

void WebEngineModule::holdFile() {
    if (loaded == nullptr && !held)
        held = std::make_unique<HeldLibrary>(modulePath());
}

void WebEngineModule::loadAhead() {
    if (loaded != nullptr || ahead.thread.joinable())
        return;
    ahead.thread = std::thread([] { ahead.opened = open(); });
}

web::gtk::WebScreens* WebEngineModule::ifLoaded() {
    return loaded;
}

void WebEngineModule::useLinked(web::gtk::WebScreens& screens) {
    loaded = &screens;
}

} // namespace halvio::app::gtk
