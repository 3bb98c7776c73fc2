/*
 * Talks to org.freedesktop.Notifications over D-Bus in both directions. A send asks the service
 * for its capabilities, builds the notification to suit them, calls Notify and keeps the id from
 * the reply. Each call suspends a coroutine, which onReply resumes with the reply or with an empty
 * Variant on failure. Signals take the other path, through onServiceSignal to onSignal, where the
 * kept ids decide whether a click belongs to this object. The kept ids and the activation tokens
 * are dropped together.
 */
#include "notifier/FreedesktopNotifications.h"

#include "async/Callback.h"
#include "notifier/DesktopNotification.h"
#include "platform/BuildSettings.h"

#include <algorithm>
#include <gio/gio.h>
#include <memory>

namespace halvio::notifier {

namespace {

constexpr const char* serviceName = "org.freedesktop.Notifications";
constexpr const char* servicePath = "/org/freedesktop/Notifications";
constexpr const char* serviceInterface = "org.freedesktop.Notifications";
constexpr std::size_t clickableLimit = 64;

using Variant = std::shared_ptr<GVariant>;

// Takes over a reference the caller owns, such as a reply.
Variant adopted(GVariant* value) {
    return value ? Variant(value, &g_variant_unref) : Variant();
}

// Takes a new, floating value.
Variant sunk(GVariant* value) {
    // Sinking turns the floating reference into one the shared_ptr owns. Left floating, it would
    // be consumed by the D-Bus call, and the shared_ptr's own unref would then release a reference
    // it never had.
    return adopted(g_variant_ref_sink(value));
}

// Takes ownership of the heap-allocated function that callStarter passed as user data, so it is
// freed after its single use. On an error the finish call returns null, and the waiting coroutine
// still resumes, with an empty Variant.
void onReply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::function<void(Variant)>> resume(static_cast<std::function<void(Variant)>*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (error != nullptr) {
        // Only the error's name: a service's message may quote what it was sent.
        gchar* name = g_dbus_error_get_remote_error(error);
        // An error raised locally, such as a time-out, has no remote name, so its domain is logged
        // instead.
        g_warning("The notification service failed: %s", name ? name : g_quark_to_string(error->domain));
        g_free(name);
        g_error_free(error);
    }
    (*resume)(adopted(reply));
}

// Starts the call. Made outside the coroutine: g++ 12 destroys the captures of a lambda written
// inside a co_await expression twice.
std::function<void(std::function<void(Variant)>)> callStarter(GDBusConnection* bus, std::string method,
                                                              Variant parameters, std::string replyType) {
    return [bus, method, parameters, replyType](std::function<void(Variant)> resume) {
        // GDBus checks the reply against replyType and reports a mismatch as an error. A non-empty
        // reply therefore has the expected shape, and callers unpack it without another check.
        g_dbus_connection_call(bus, serviceName, servicePath, serviceInterface, method.c_str(),
                               parameters.get(), G_VARIANT_TYPE(replyType.c_str()), G_DBUS_CALL_FLAGS_NONE,
                               -1, nullptr, &onReply, new std::function<void(Variant)>(std::move(resume)));
    };
}

// The service's reply, or none when the call failed.
async::Task<Variant> call(GDBusConnection* bus, std::string method, Variant parameters,
                          std::string replyType) {
    Variant reply = co_await async::awaitCallback<Variant>(callStarter(bus, method, parameters, replyType));
    co_return reply;
}

bool readsMarkup(const Variant& capabilities) {
    // With the capabilities unknown, the text goes out plain: a service that reads no markup would
    // show the tags literally.
    if (!capabilities)
        return false;
    const gchar** names = nullptr;
    g_variant_get(capabilities.get(), "(^a&s)", &names);
    bool markup = false;
    for (const gchar** name = names; name && *name; ++name)
        markup = markup || g_str_equal(*name, "body-markup");
    // "^a&s" allocates just the array; the strings still belong to the variant, so g_strfreev
    // would be wrong here.
    g_free(names);
    return markup;
}

Variant notifyParameters(const DesktopNotification& notification) {
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE_STRING_ARRAY);
    for (const auto& action : notification.actions)
        g_variant_builder_add(&actions, "s", action.c_str());
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(notification.desktopEntry.c_str()));
    if (notification.soundName)
        g_variant_builder_add(&hints, "{sv}", "sound-name",
                              g_variant_new_string(notification.soundName->c_str()));
    if (notification.suppressSound)
        g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
    if (!notification.category.empty())
        g_variant_builder_add(&hints, "{sv}", "category",
                              g_variant_new_string(notification.category.c_str()));
    // g_variant_new consumes both builders, so neither is cleared here. The 0 replaces no earlier
    // notification, and the final -1 leaves the display time to the service.
    return sunk(g_variant_new("(susssasa{sv}i)", notification.appName.c_str(), 0u,
                              notification.appIcon.c_str(), notification.summary.c_str(),
                              notification.body.c_str(), &actions, &hints, -1));
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(GDBusConnection* bus,
                                                   std::function<void(std::string)> onClick)
    : bus_(G_DBUS_CONNECTION(g_object_ref(bus))), onClick_(std::move(onClick)) {
    // No signal name is given, so every signal of the interface arrives and onSignal sorts them.
    // The subscription holds a bare `this`, which is why the destructor has to end it, while bus_
    // is still referenced.
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, serviceName, serviceInterface, nullptr, servicePath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        &FreedesktopNotifications::onServiceSignal, this, nullptr);
}

FreedesktopNotifications::~FreedesktopNotifications() {
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
}

// The object must outlive the returned task, since bus_ and the id list are used after a
// suspension. A failed capabilities call does not stop the notification; a failed Notify gives
// false and leaves no id behind.
async::Task<bool> FreedesktopNotifications::send(NotificationContent content) {
    // Asked each time: the service may have been replaced by one that reads no markup.
    const Variant capabilities = co_await call(bus_, "GetCapabilities", nullptr, "(as)");
    const DesktopNotification notification =
        desktopNotificationFor(content, readsMarkup(capabilities), build::applicationId);
    const Variant reply = co_await call(bus_, "Notify", notifyParameters(notification), "(u)");
    if (!reply)
        co_return false;
    guint32 id = 0;
    g_variant_get(reply.get(), "(u)", &id);
    remember(id);
    co_return true;
}

void FreedesktopNotifications::remember(std::uint32_t id) {
    shown_.push_back(id);
    // The 65th id pushes out the oldest, along with its token; a later click on that notification
    // is ignored.
    if (shown_.size() > clickableLimit)
        forget(shown_.front());
}

bool FreedesktopNotifications::isOurs(std::uint32_t id) const {
    return std::find(shown_.begin(), shown_.end(), id) != shown_.end();
}

// The id is taken by value because remember() passes the front element of the very deque that is
// erased from here. An unknown id changes nothing.
void FreedesktopNotifications::forget(std::uint32_t id) {
    std::erase(shown_, id);
    tokens_.erase(id);
}

void FreedesktopNotifications::onServiceSignal(GDBusConnection*, const char*, const char*, const char*,
                                               const char* name, GVariant* parameters, void* self) {
    static_cast<FreedesktopNotifications*>(self)->onSignal(name, parameters);
}

void FreedesktopNotifications::onSignal(const char* name, GVariant* parameters) {
    guint32 id = 0;
    // The service sends the token before the ActionInvoked it belongs to, so it is stored until
    // then. The type is checked first because g_variant_get requires a matching format.
    if (g_str_equal(name, "ActivationToken") && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        const gchar* token = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &token);
        if (isOurs(id))
            tokens_[id] = token;
    } else if (g_str_equal(name, "ActionInvoked") &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        // The service may also signal about other programs' notifications, hence the id check.
        if (!isOurs(id) || !g_str_equal(action, "default"))
            return;
        auto token = tokens_.find(id);
        std::string activationToken = token != tokens_.end() ? token->second : std::string();
        // A token serves one click, but the id stays known: a second click before the notification
        // closes is still reported, with an empty token unless a new one came.
        tokens_.erase(id);
        onClick_(std::move(activationToken));
    } else if (g_str_equal(name, "NotificationClosed") &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        forget(id);
    }
}

} // namespace halvio::notifier
