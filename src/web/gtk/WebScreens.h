#pragma once

#include "platform/Platform.h"
#include "platform/Url.h"
#include "platform/WebsiteData.h"

#include <functional>
#include <memory>

namespace Gtk {
class Widget;
class Window;
} // namespace Gtk

namespace halvio::web::gtk {

// What the rest of the program asks of its web engine side. The program loads that side, with the
// engine's libraries, only once a business page is wanted, so that the sign-in screen starts
// without them; nothing here names an engine type.
class WebScreens {
public:
    virtual ~WebScreens() = default;

    // The business page's web process, started while the rest of the program starts.
    virtual void prestartView() = 0;
    // Lets go of one started for a page that is not shown after all.
    virtual void discardPrestartedView() = 0;
    // The web app screen of a business address, managed by its parent; `firstShown` runs once
    // the page first commits or its first load fails.
    virtual Gtk::Widget* makeWebAppScreen(const Url& address, const Platform& platform,
                                          std::function<void()> firstShown) = 0;
    // The engine's stored website data.
    virtual std::shared_ptr<WebsiteData> websiteData() = 0;

    enum class PageCommand { Find, ZoomIn, ZoomOut, ZoomReset, Print, Save };
    // Acts on the page `window` shows: a viewer's document, or the business web app when
    // `mainScreen` (the main window's content) is its screen. False when it shows no page, or,
    // for Save, no document.
    virtual bool perform(PageCommand command, Gtk::Window& window, Gtk::Widget* mainScreen) = 0;
};

} // namespace halvio::web::gtk

// The engine side's one entry point, looked up by this name in the loaded module.
extern "C" halvio::web::gtk::WebScreens* halvio_web_screens();
