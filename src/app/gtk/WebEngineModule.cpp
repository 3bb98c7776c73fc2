#include "app/gtk/WebEngineModule.h"

#include "platform/BuildSettings.h"
#include "web/BuiltOrInstalledFolder.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace halvio::app::gtk {

namespace {

web::gtk::WebScreens* loaded = nullptr;

// Run from the build tree, the module built there; else the installed one. Never a path the
// environment chooses: the module is code run in the program.
std::filesystem::path modulePath() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return web::builtOrInstalledFolder(program, std::string(build::buildTree),
                                       std::string(build::buildTreeWebEngineFolder),
                                       std::string(build::webEngineFolder)) /
           std::string(build::webEngineModule);
}

[[noreturn]] void cannotLoad(const std::string& why) {
    std::fprintf(stderr, "halvio: the web engine cannot be loaded: %s\n", why.c_str());
    std::exit(EXIT_FAILURE);
}

web::gtk::WebScreens* load() {
    const auto path = modulePath();
    // Global, as if linked: the engine's libraries look some of their own symbols up by name.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (module == nullptr)
        cannotLoad(dlerror());
    using Entry = web::gtk::WebScreens* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, "halvio_web_screens"));
    if (entry == nullptr)
        cannotLoad(path.string() + " has no entry point");
    return entry();
}

} // namespace

web::gtk::WebScreens& WebEngineModule::screens() {
    if (loaded == nullptr)
        loaded = load();
    return *loaded;
}

web::gtk::WebScreens* WebEngineModule::ifLoaded() {
    return loaded;
}

void WebEngineModule::useLinked(web::gtk::WebScreens& screens) {
    loaded = &screens;
}

} // namespace halvio::app::gtk
