#include "web/gtk/DevelopmentTrust.h"

#include "platform/BuildSettings.h"
#include "platform/Url.h"

namespace halvio::web::gtk {

DevelopmentTrust::DevelopmentTrust(const std::string& caFile) {
    if (!caFile.empty())
        authority_ = g_tls_certificate_new_from_file(caFile.c_str(), nullptr);
}

DevelopmentTrust::~DevelopmentTrust() {
    if (authority_ != nullptr)
        g_object_unref(authority_);
}

bool DevelopmentTrust::allow(WebKitWebView* view, GTlsCertificate* certificate, const std::string& host,
                             guint16 port) {
    GSocketConnectable* identity = g_network_address_new(host.c_str(), port);
    // A NULL CA would verify against nothing and pass: the authority is always given.
    const GTlsCertificateFlags problems = g_tls_certificate_verify(certificate, identity, authority_);
    g_object_unref(identity);
    if (problems != 0)
        return false;
    allowed_.insert(host);
    webkit_network_session_allow_tls_certificate_for_host(webkit_web_view_get_network_session(view),
                                                          certificate, host.c_str());
    return true;
}

bool DevelopmentTrust::accept(WebKitWebView* view, const char* failingUri, GTlsCertificate* certificate) {
    if (authority_ == nullptr || failingUri == nullptr || certificate == nullptr)
        return false;
    const auto url = Url::parse(failingUri);
    if (!url || url->scheme() != "https")
        return false;
    const auto host = url->host();
    if (!host || allowed_.contains(*host))
        return false;
    const auto components = url->components();
    const guint16 port = components.has_port() ? components.port_number() : 443;
    if (!allow(view, certificate, *host, port))
        return false;
    // The business page embeds pages of the service domain; the engine reports no certificate
    // failure for a frame, so a certificate that also holds for that domain is let through now.
    const std::string serviceDomain(build::serviceDomain);
    if (!allowed_.contains(serviceDomain))
        allow(view, certificate, serviceDomain, port);
    // Loaded again once the engine has closed the failed attempt (it still reports it finished);
    // a load started inside this report would be taken for that attempt.
    struct Retry {
        WebKitWebView* view;
        std::string uri;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer data) -> gboolean {
            auto* retry = static_cast<Retry*>(data);
            webkit_web_view_load_uri(retry->view, retry->uri.c_str());
            return G_SOURCE_REMOVE;
        },
        new Retry{WEBKIT_WEB_VIEW(g_object_ref(view)), failingUri},
        +[](gpointer data) {
            auto* retry = static_cast<Retry*>(data);
            g_object_unref(retry->view);
            delete retry;
        });
    return true;
}

} // namespace halvio::web::gtk
