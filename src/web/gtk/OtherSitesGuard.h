#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

// Keeps the main frames of the program's web views on the business's pages, with the program's
// web process extension: before any request is made, the extension sends a main frame's load of
// another host to the private hand-off scheme (a redirect it cancels and names in a message), and
// the guard gives the address to whoever watches that view. The engine has one extension folder
// and one scheme table for the whole program, so there is one guard; it is set up before the
// first web view.
class OtherSitesGuard {
public:
    // While it lives, pages of its host load in place in main frames.
    class Admission {
    public:
        explicit Admission(std::string host);
        ~Admission();
        Admission(const Admission&) = delete;
        Admission& operator=(const Admission&) = delete;

    private:
        std::string host_;
    };

    static OtherSitesGuard& shared();

    // Addresses handed off from `view`'s main frame go to `handOff` until `forget(view)`.
    void watch(WebKitWebView* view, std::function<void(std::string)> handOff);
    void forget(WebKitWebView* view);

private:
    OtherSitesGuard();

    void admit(const std::string& host);
    void dismiss(const std::string& host);
    GVariant* hostsVariant() const;
    void processStarting(WebKitWebContext* context);
    void schemeRequest(WebKitURISchemeRequest* request);
    bool messageReceived(WebKitWebView* view, WebKitUserMessage* message);
    void deliver(WebKitWebView* view, std::string address);

    std::string secret_;
    std::multiset<std::string> hosts_;
    std::map<WebKitWebView*, std::function<void(std::string)>> watched_;
};

} // namespace halvio::web::gtk
