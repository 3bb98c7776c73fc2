/*
 * Tells the web processes which hosts may load in place and passes the addresses of other sites to
 * whoever watches the view. An address arrives either as a request to the private scheme, checked
 * against the secret, or as a message from the extension; both end in deliver(). Admissions change
 * the host list, which goes to new processes as start-up data and to running ones as a message.
 */
#include "web/gtk/OtherSitesGuard.h"

#include "platform/BuildSettings.h"
#include "web/BuiltOrInstalledFolder.h"
#include "web/HandOffAddress.h"
#include "web/HandOffProtocol.h"

#include <array>
#include <filesystem>
#include <sys/random.h>

namespace halvio::web::gtk {

namespace {

// 128 bits from the kernel's generator, as hex: a page cannot guess it.
std::string makeSecret() {
    std::array<unsigned char, 16> bytes{};
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked for, so the loop goes on from where the last
    // call stopped.
    while (filled < bytes.size()) {
        const auto got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got <= 0) {
            // An empty secret matches nothing: other sites' loads still stop, none is handed off.
            g_warning("No random secret for hand-offs; other sites' pages will not open");
            return {};
        }
        filled += static_cast<std::size_t>(got);
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string secret;
    for (const auto byte : bytes) {
        // High half first: the byte 0xA7 becomes "a7", and the 16 bytes become 32 characters.
        secret += digits[byte >> 4];
        secret += digits[byte & 0xF];
    }
    return secret;
}

std::filesystem::path extensionFolder() {
    return builtOrInstalledFolderOfThisProgram(std::string(build::buildTreeWebExtensionFolder),
                                               std::string(build::webExtensionFolder));
}

} // namespace

// The body reads host_ because the parameter has been moved from by then.
OtherSitesGuard::Admission::Admission(std::string host) : host_(std::move(host)) {
    shared().admit(host_);
}

OtherSitesGuard::Admission::~Admission() {
    shared().dismiss(host_);
}

OtherSitesGuard& OtherSitesGuard::shared() {
    // Never destroyed: the engine's context keeps calling it until the program ends.
    static auto* guard = new OtherSitesGuard();
    return *guard;
}

OtherSitesGuard::OtherSitesGuard() : secret_(makeSecret()) {
    WebKitWebContext* context = webkit_web_context_get_default();
    const auto folder = extensionFolder();
    std::error_code error;
    // With an error code given, exists() does not throw; a folder that cannot be read counts as a
    // missing module and only leads to the warning.
    if (!std::filesystem::exists(folder / handoff::moduleName, error))
        g_warning("The web process extension is missing from %s: other sites' pages are handed off only once "
                  "they answer",
                  folder.c_str());
    webkit_web_context_set_web_process_extensions_directory(context, folder.c_str());
    // Each web process is told the business hosts of its start; running ones hear of changes.
    g_signal_connect(context, "initialize-web-process-extensions",
                     G_CALLBACK(+[](WebKitWebContext* source, gpointer self) {
                         static_cast<OtherSitesGuard*>(self)->processStarting(source);
                     }),
                     this);
    // Views take the scheme table as it is when they are made.
    webkit_web_context_register_uri_scheme(
        context, std::string(handOffScheme).c_str(),
        +[](WebKitURISchemeRequest* request, gpointer self) {
            static_cast<OtherSitesGuard*>(self)->schemeRequest(request);
        },
        this, nullptr);
}

void OtherSitesGuard::admit(const std::string& host) {
    // A multiset, so that two admissions of one host count as two and the first to end does not
    // shut out the other.
    hosts_.insert(host);
    webkit_web_context_send_message_to_all_extensions(
        webkit_web_context_get_default(),
        webkit_user_message_new(std::string(handoff::businessHostsMessage).c_str(), hostsVariant()));
}

void OtherSitesGuard::dismiss(const std::string& host) {
    // Erasing by iterator removes a single entry; erasing by value would remove every admission of
    // that host. With the host admitted twice, one dismissal leaves it in the list sent below.
    if (const auto found = hosts_.find(host); found != hosts_.end())
        hosts_.erase(found);
    webkit_web_context_send_message_to_all_extensions(
        webkit_web_context_get_default(),
        webkit_user_message_new(std::string(handoff::businessHostsMessage).c_str(), hostsVariant()));
}

// Lists each host once, without empty names. The result is a floating reference, which the message
// or tuple it is put into takes over, so callers do not free it.
GVariant* OtherSitesGuard::hostsVariant() const {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
    // upper_bound jumps past equal entries: from a, a, b it yields a, then b.
    for (auto host = hosts_.begin(); host != hosts_.end(); host = hosts_.upper_bound(*host)) {
        if (!host->empty())
            g_variant_builder_add(&builder, "s", host->c_str());
    }
    return g_variant_builder_end(&builder);
}

// Built afresh for each process, since hosts_ may have changed since the last one started. The
// "@as" takes the ready-made array as the second member, after the secret.
void OtherSitesGuard::processStarting(WebKitWebContext* context) {
    webkit_web_context_set_web_process_extensions_initialization_user_data(
        context, g_variant_new("(s@as)", secret_.c_str(), hostsVariant()));
}

void OtherSitesGuard::watch(WebKitWebView* view, std::function<void(std::string)> handOff) {
    // For a view already watched only the callback is replaced. Connecting again would deliver
    // each message twice.
    if (!watched_.insert_or_assign(view, std::move(handOff)).second)
        return;
    g_signal_connect(
        view, "user-message-received",
        G_CALLBACK(+[](WebKitWebView* source, WebKitUserMessage* message, gpointer self) -> gboolean {
            return static_cast<OtherSitesGuard*>(self)->messageReceived(source, message);
        }),
        this);
}

// watched_ holds bare pointers without a reference, so a view must be forgotten before it is
// destroyed. Forgetting one that is not watched does nothing.
void OtherSitesGuard::forget(WebKitWebView* view) {
    if (watched_.erase(view) > 0)
        g_signal_handlers_disconnect_by_data(view, this);
}

void OtherSitesGuard::schemeRequest(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    // Empty when there is no address or handedOffAddress() does not accept it; the request is
    // still finished below, but nothing is delivered.
    auto address = uri != nullptr ? handedOffAddress(uri, secret_) : std::nullopt;
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    // Nothing is shown for it: the view keeps the page it had, as after any load the program ended.
    // The request is gone once finished.
    GError* error =
        g_error_new_literal(WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE,
                            "Handed to the browser");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    if (address)
        deliver(view, std::move(*address));
}

// True claims the message as handled. A hand-off message with the wrong parameter type, or with
// something other than a web address, is claimed as well but dropped.
bool OtherSitesGuard::messageReceived(WebKitWebView* view, WebKitUserMessage* message) {
    if (webkit_user_message_get_name(message) != handoff::handOffMessage)
        return false;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    // The type is checked first because g_variant_get_string may only be used on a string.
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
        std::string address = g_variant_get_string(parameters, nullptr);
        if (isWebAddress(address))
            deliver(view, std::move(address));
    }
    return true;
}

void OtherSitesGuard::deliver(WebKitWebView* view, std::string address) {
    // The view may have been forgotten while its message or request was under way; the address is
    // then dropped.
    const auto watcher = watched_.find(view);
    if (watcher == watched_.end())
        return;
    // A copy: the watcher may stop watching from inside.
    const auto handOff = watcher->second;
    handOff(std::move(address));
}

} // namespace halvio::web::gtk
