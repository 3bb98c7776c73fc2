#pragma once

#include <gio/gio.h>
#include <set>
#include <string>
#include <webkit/webkit.h>

namespace halvio::web::gtk {

// Development builds of a .localhost service domain serve business pages signed by a private CA
// that the system does not trust. A page whose certificate that CA verifies for its host is let
// through for that host and loaded again; every other certificate error stays an error.
class DevelopmentTrust {
public:
    // An empty path trusts nothing beyond the system; an unreadable file likewise.
    explicit DevelopmentTrust(const std::string& caFile);
    ~DevelopmentTrust();
    DevelopmentTrust(const DevelopmentTrust&) = delete;
    DevelopmentTrust& operator=(const DevelopmentTrust&) = delete;

    // Answers a TLS failure of `view`; true when the page is being loaded again.
    bool accept(WebKitWebView* view, const char* failingUri, GTlsCertificate* certificate);

private:
    bool allow(WebKitWebView* view, GTlsCertificate* certificate, const std::string& host, guint16 port);

    GTlsCertificate* authority_ = nullptr;
    // Hosts already let through: a second failure for one of them is a real one.
    std::set<std::string> allowed_;
};

} // namespace halvio::web::gtk
