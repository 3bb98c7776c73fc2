#pragma once

#include "platform/Platform.h"
#include "platform/Url.h"
#include "web/Downloads.h"
#include "web/PageLoad.h"
#include "web/ScriptDialogGuard.h"
#include "web/gtk/DevelopmentTrust.h"
#include "web/gtk/OtherSitesGuard.h"
#include "web/gtk/WebViewConfiguration.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <webkit/webkit.h>

namespace halvio {
class Session;
}

namespace halvio::web::gtk {

class ViewerWindow;

// Answers every question of a screen's main web view and of the viewer windows its pages open:
// navigation and responses, new windows, camera and microphone, page loads, page messages,
// downloads, page dialogs, file inputs and context menus. It only translates between the engine
// and the rules.
class Coordinator : public std::enable_shared_from_this<Coordinator> {
    struct Token {};

public:
    // What the screen gives its coordinator.
    struct Parent {
        Url url;
        std::weak_ptr<Session> session;
        // The screen's offline flag.
        std::function<void(bool)> setOffline;
    };
    struct Options {
        // A private CA for business pages (development builds only); empty trusts the system only.
        std::string developmentCertificateAuthority;
        // Where downloads go; by default the user's download folder, else the temporary folder.
        std::function<std::filesystem::path()> downloadFolder;
    };

    static std::shared_ptr<Coordinator> make(Parent parent,
                                             std::shared_ptr<WebViewConfiguration> configuration,
                                             const Platform& platform, Options options);
    Coordinator(Token, Parent parent, std::shared_ptr<WebViewConfiguration> configuration,
                const Platform& platform, Options options);
    ~Coordinator();
    Coordinator(const Coordinator&) = delete;
    Coordinator& operator=(const Coordinator&) = delete;

    // The screen's web view; its page loads drive the offline card and the command bridge.
    // `reload` reloads it the way the screen does (its engine view may have no page to reload).
    void attachMainView(WebKitWebView* view, std::function<void()> reload);
    // The screen is going away: its view's reports end here. Open viewers keep working.
    void detachMainView();

    const std::string& businessHost() const { return businessHost_; }
    const Downloads& downloads() const { return downloads_; }
    const std::vector<std::shared_ptr<ViewerWindow>>& viewers() const { return viewers_; }

    static std::filesystem::path defaultDownloadFolder();

private:
    void connectView(WebKitWebView* view);
    bool isMainView(WebKitWebView* view) const { return view != nullptr && view == mainView_; }
    bool isOurView(WebKitWebView* view) const;
    void handOff(std::string address);
    void handedOffByEngine(WebKitWebView* view, std::string address);
    void processEnded(WebKitWebView* view);

    bool decidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    void decideNavigation(WebKitPolicyDecision* decision, bool newWindow);
    void decideResponse(WebKitResponsePolicyDecision* decision);
    GtkWidget* createView(WebKitWebView* view, WebKitNavigationAction* action);
    GtkWidget* openViewer(WebKitWebView* related);
    void closeView(WebKitWebView* view);
    bool permissionRequest(WebKitWebView* view, WebKitPermissionRequest* request);
    void loadChanged(WebKitWebView* view, WebKitLoadEvent event);
    bool loadFailed(WebKitWebView* view, WebKitLoadEvent event, const char* uri, GError* error);
    bool tlsFailed(WebKitWebView* view, const char* uri, GTlsCertificate* certificate);
    bool scriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog);
    bool fileChooser(WebKitWebView* view, WebKitFileChooserRequest* request);
    bool pagePrints(WebKitWebView* view);
    bool contextMenu(WebKitWebView* view, WebKitContextMenu* menu, WebKitHitTestResult* hit);
    // A link's "Open Link" from the context menu, for a link that leaves: handed on as its click.
    void openLinkInBrowser(const std::string& address);
    void messageReceived(JSCValue* body);
    void downloadStarted(WebKitDownload* download);
    bool decideDestination(WebKitDownload* download, const char* suggested);
    void downloadFailed(WebKitDownload* download);
    void downloadFinished(WebKitDownload* download);

    Parent parent_;
    std::string businessHost_;
    OtherSitesGuard::Admission admission_;
    std::shared_ptr<WebViewConfiguration> configuration_;
    Platform platform_;
    Options options_;
    DevelopmentTrust trust_;
    WebKitWebView* mainView_ = nullptr;
    std::function<void()> reloadMain_;
    std::unique_ptr<PageLoad> pageLoad_;
    // The main view's load now under way was handed off by the engine (its failure then names no
    // address when it was a redirect).
    bool handedOffLoad_ = false;
    Downloads downloads_;
    std::set<WebKitDownload*> running_;
    // Per view, for the page shown in it now.
    std::map<WebKitWebView*, ScriptDialogGuard> dialogGuards_;
    std::vector<std::shared_ptr<ViewerWindow>> viewers_;
    std::vector<WebKitWebView*> connectedViews_;
};

} // namespace halvio::web::gtk
