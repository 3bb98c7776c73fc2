#include "web/gtk/EngineSettings.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <gtk/gtk.h>
#include <string>
#include <utility>

namespace halvio::web::gtk {

namespace {

bool configured = false;
bool software = false;
bool choseRenderer = false;
bool disabledGl = false;

bool hasGpuDriver() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return true;
    }
    return false;
}

// The renderer name of a GL context on the display; empty without GL.
std::string glRenderer() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !gdk_display_prepare_gl(display, nullptr))
        return {};
    GdkGLContext* gl = gdk_display_create_gl_context(display, nullptr);
    if (gl == nullptr)
        return {};
    std::string name;
    // GTK has libepoxy loaded already; asking it spares linking a GL library of our own.
    using GetString = const unsigned char* (*)(unsigned int);
    auto* getString = static_cast<GetString*>(dlsym(RTLD_DEFAULT, "epoxy_glGetString"));
    if (getString != nullptr && gdk_gl_context_realize(gl, nullptr)) {
        gdk_gl_context_make_current(gl);
        constexpr unsigned int rendererName = 0x1F01; // GL_RENDERER
        if (const unsigned char* text = (*getString)(rendererName))
            name = reinterpret_cast<const char*>(text);
        gdk_gl_context_clear_current();
    }
    g_object_unref(gl);
    return name;
}

bool detectSoftware() {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced != nullptr && *forced != '\0' && std::strcmp(forced, "0") != 0)
        return true;
    // Without a GPU driver any GL is Mesa's software rasterizer: no need to load it to know.
    if (!hasGpuDriver())
        return true;
    const std::string renderer = glRenderer();
    for (const char* rasterizer : {"llvmpipe", "softpipe", "swrast"}) {
        if (renderer.find(rasterizer) != std::string::npos)
            return true;
    }
    return renderer.empty();
}

void chooseCpuRenderer() {
    // GTK's GL renderer on a software rasterizer costs about 100 MB and half a second before the
    // first frame; its cairo renderer draws the same on the CPU directly. A user's choice wins.
    if (g_getenv("GSK_RENDERER") == nullptr) {
        g_setenv("GSK_RENDERER", "cairo", TRUE);
        choseRenderer = true;
    }
}

} // namespace

void configureEngineBeforeDisplay() {
    if (configured || hasGpuDriver())
        return;
    configured = true;
    software = true;
    chooseCpuRenderer();
    // GTK would still load Mesa (about 4 MB and 50 ms here) to pick its visual, and the engine
    // would then keep GL state in the web process too.
    if (g_getenv("GDK_DEBUG") == nullptr) {
        g_setenv("GDK_DEBUG", "gl-disable", TRUE);
        disabledGl = true;
    }
}

void configureEngine() {
    if (std::exchange(configured, true))
        return;
    software = detectSoftware();
    if (software)
        chooseCpuRenderer();
}

bool renderingIsSoftware() {
    return software;
}

std::vector<std::string> environmentForThisProgramOnly() {
    std::vector<std::string> names;
    if (choseRenderer)
        names.emplace_back("GSK_RENDERER");
    if (disabledGl)
        names.emplace_back("GDK_DEBUG");
    return names;
}

} // namespace halvio::web::gtk
