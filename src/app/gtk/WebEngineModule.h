#pragma once

#include "web/gtk/WebScreens.h"

namespace halvio::app::gtk {

// The program's web engine side, a module of its own loaded when first asked for: a program that
// only shows the sign-in screen never loads the engine's libraries. A program built with that
// side linked in (the tests, the benchmarks) hands it over instead.
class WebEngineModule {
public:
    // Loads it on the first call. A program whose module cannot be loaded cannot show a business
    // page: it says why and ends.
    static web::gtk::WebScreens& screens();
    // Opens the module's file, for it to be loaded from later: call as the program starts. A
    // package upgraded while the program runs then leaves it the module it was built with.
    static void holdFile();
    // Begins loading it on a thread of its own, for a start about to ask for it, so that the
    // loading runs beside GTK's start. Call once the main thread has made its first threads:
    // making a thread waits for any loading under way.
    static void loadAhead();
    // Without loading it: null until something asked for it.
    static web::gtk::WebScreens* ifLoaded();
    static void useLinked(web::gtk::WebScreens& screens);
};

} // namespace halvio::app::gtk
