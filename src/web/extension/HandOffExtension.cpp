// The program's web process extension, loaded by each of its web processes. The engine's UI side
// cannot tell which frame a navigation is for; here each request can be placed. A main frame's
// load of another host leaves for the browser before anything is sent: its request goes to the
// program's private scheme instead, which hands the address off. A redirect cannot change scheme,
// so a redirected one is cancelled and its address sent to the view.

#include "web/HandOffAddress.h"
#include "web/HandOffProtocol.h"
#include "web/RequestPolicy.h"
#include "web/extension/DownloadLinkMark.h"

#include <string>
#include <utility>
#include <vector>
#include <webkit/webkit-web-process-extension.h>

namespace halvio::web {

namespace {

class HandOffExtension {
public:
    HandOffExtension(std::string secret, std::vector<std::string> businessHosts)
        : secret_(std::move(secret)), businessHosts_(std::move(businessHosts)) {}

    void connect(WebKitWebProcessExtension* extension) {
        g_signal_connect(extension, "page-created",
                         G_CALLBACK(+[](WebKitWebProcessExtension*, WebKitWebPage* page, gpointer self) {
                             static_cast<HandOffExtension*>(self)->pageCreated(page);
                         }),
                         this);
        g_signal_connect(extension, "user-message-received",
                         G_CALLBACK(+[](WebKitWebProcessExtension*, WebKitUserMessage* message,
                                        gpointer self) -> gboolean {
                             return static_cast<HandOffExtension*>(self)->messageReceived(message);
                         }),
                         this);
    }

    // The hosts in an "as" variant; nothing from any other.
    static std::vector<std::string> hostsIn(GVariant* hosts) {
        std::vector<std::string> read;
        if (hosts == nullptr || !g_variant_is_of_type(hosts, G_VARIANT_TYPE_STRING_ARRAY))
            return read;
        gsize count = 0;
        const gchar** names = g_variant_get_strv(hosts, &count);
        for (gsize index = 0; index < count; ++index)
            read.emplace_back(names[index]);
        g_free(names);
        return read;
    }

private:
    void pageCreated(WebKitWebPage* page) {
        markDownloadLinks(page);
        g_signal_connect(page, "send-request",
                         G_CALLBACK(+[](WebKitWebPage* source, WebKitURIRequest* request,
                                        WebKitURIResponse* redirected, gpointer self) -> gboolean {
                             return static_cast<HandOffExtension*>(self)->sendRequest(source, request,
                                                                                      redirected);
                         }),
                         this);
    }

    bool sendRequest(WebKitWebPage* page, WebKitURIRequest* request, WebKitURIResponse* redirected) {
        const char* uri = webkit_uri_request_get_uri(request);
        if (uri == nullptr)
            return false;
        OutgoingRequest outgoing{uri, std::nullopt, {}, std::nullopt};
        if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request)) {
            if (const char* destination = soup_message_headers_get_one(headers, "Sec-Fetch-Dest"))
                outgoing.fetchDestination = destination;
        }
        if (const char* pageAddress = webkit_web_page_get_uri(page))
            outgoing.pageAddress = pageAddress;
        if (redirected != nullptr) {
            const char* from = webkit_uri_response_get_uri(redirected);
            outgoing.redirectedFrom = from != nullptr ? from : "";
        }
        switch (decideRequest(outgoing, businessHosts_)) {
        case RequestVerdict::Send:
            if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
                headers != nullptr && keepOffDisk(outgoing))
                soup_message_headers_replace(headers, "Cache-Control", "no-store");
            return false;
        case RequestVerdict::Divert:
            webkit_uri_request_set_uri(request, handOffAddress(outgoing.address, secret_).c_str());
            return false;
        case RequestVerdict::CancelAndReport:
            webkit_web_page_send_message_to_view(
                page,
                webkit_user_message_new(std::string(handoff::handOffMessage).c_str(),
                                        g_variant_new_string(outgoing.address.c_str())),
                nullptr, nullptr, nullptr);
            return true;
        }
        return false;
    }

    bool messageReceived(WebKitUserMessage* message) {
        if (webkit_user_message_get_name(message) != handoff::businessHostsMessage)
            return false;
        businessHosts_ = hostsIn(webkit_user_message_get_parameters(message));
        return true;
    }

    std::string secret_;
    std::vector<std::string> businessHosts_;
};

} // namespace

} // namespace halvio::web

extern "C" G_MODULE_EXPORT void
webkit_web_process_extension_initialize_with_user_data(WebKitWebProcessExtension* extension, GVariant* data) {
    using halvio::web::HandOffExtension;
    // Without the program's data there is no secret to divert with: every request goes as it is.
    if (data == nullptr ||
        !g_variant_is_of_type(data, G_VARIANT_TYPE(halvio::web::handoff::initializationType.data())))
        return;
    const char* secret = nullptr;
    GVariant* hosts = nullptr;
    g_variant_get(data, "(&s@as)", &secret, &hosts);
    // Lives as long as the web process.
    auto* handOff = new HandOffExtension(secret, HandOffExtension::hostsIn(hosts));
    g_variant_unref(hosts);
    handOff->connect(extension);
}
