/*
 * Implements the WebScreens interface with the WebKit-based classes and hands out one instance
 * through a C function. Page commands go to the find bar, zoom, printer or save of the page area
 * that the given window shows; the other methods pass straight on to the class that does the work.
 */
#include "platform/BuildSettings.h"
#include "web/gtk/PagePrinter.h"
#include "web/gtk/PrestartedView.h"
#include "web/gtk/ViewerWindow.h"
#include "web/gtk/WebAppScreen.h"
#include "web/gtk/WebKitWebsiteData.h"
#include "web/gtk/WebScreens.h"

#include <gtkmm/window.h>

namespace halvio::web::gtk {

namespace {

class EngineWebScreens final : public WebScreens {
public:
    void prestartView() override { PrestartedView::start(); }

    void discardPrestartedView() override { PrestartedView::discard(); }

    Gtk::Widget* makeWebAppScreen(const Url& address, const Platform& platform,
                                  std::function<void()> firstShown) override {
        Coordinator::Options options;
        options.developmentCertificateAuthority = std::string(build::developmentCertificateAuthority);
        // Managed: the container the screen is put in owns it, so the raw pointer returned is not
        // for deleting.
        auto* screen = Gtk::make_managed<WebAppScreen>(address, platform, options);
        screen->whenFirstShown(std::move(firstShown));
        return screen;
    }

    std::shared_ptr<WebsiteData> websiteData() override { return std::make_shared<WebKitWebsiteData>(); }

    // True means the command was passed on, not that it succeeded; false means there is no page to
    // act on or the command does not apply to it.
    bool perform(PageCommand command, Gtk::Window& window, Gtk::Widget* mainScreen) override {
        // A viewer window wins, and `mainScreen` is then ignored. For another window, a null or
        // unrelated `mainScreen` fails its cast too and leaves `page` null.
        auto* viewer = dynamic_cast<ViewerWindow*>(&window);
        PageArea* page = nullptr;
        if (viewer != nullptr)
            page = &viewer->pageArea();
        else if (auto* screen = dynamic_cast<WebAppScreen*>(mainScreen))
            page = &screen->pageArea();
        if (page == nullptr)
            return false;
        switch (command) {
        case PageCommand::Find:
            page->findBar().showFind();
            return true;
        case PageCommand::ZoomIn:
            page->zoom().zoomIn();
            return true;
        case PageCommand::ZoomOut:
            page->zoom().zoomOut();
            return true;
        case PageCommand::ZoomReset:
            page->zoom().reset();
            return true;
        case PageCommand::Print:
            PagePrinter::withDialog(page->view(), window.gobj());
            return true;
        case PageCommand::Save:
            // A viewer's document is what can be saved; the business web app is a service, not a file.
            if (viewer == nullptr)
                return false;
            viewer->save();
            return true;
        }
        return false;
    }
};

} // namespace

} // namespace halvio::web::gtk

// C linkage keeps the symbol's name unmangled. The instance is made on the first call and stays
// owned here, so callers must not delete it.
extern "C" halvio::web::gtk::WebScreens* halvio_web_screens() {
    static halvio::web::gtk::EngineWebScreens screens;
    return &screens;
}
