#include "platform/linux/LibsecretStore.h"

#include "platform/BuildSettings.h"

#include <libsecret/secret.h>
#include <memory>
#include <utility>

namespace halvio {

namespace {

const SecretSchema& schema() {
    // Part of the stored items: changing it would lose every saved sign-in.
    static const std::string name = std::string(build::applicationId) + ".SignIn";
    static const SecretSchema value = [] {
        SecretSchema s{};
        s.name = name.c_str();
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return value;
}

// libsecret takes NUL-terminated UTF-8 and logs a critical for anything else; such a value could
// also be cut short at an embedded NUL and then name another item.
bool isText(std::string_view text) {
    return text.empty() || g_utf8_validate_len(text.data(), text.size(), nullptr);
}

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Item = std::unique_ptr<SecretItem, ObjectUnref>;

Attributes attributesFor(std::string_view service, std::string_view account) {
    if (!isText(service) || !isText(account)) {
        return nullptr;
    }
    Attributes attributes{g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)};
    g_hash_table_insert(attributes.get(), g_strdup("service"), g_strndup(service.data(), service.size()));
    g_hash_table_insert(attributes.get(), g_strdup("account"), g_strndup(account.data(), account.size()));
    return attributes;
}

// The result of one asynchronous step. The callback owns a share of it, so that a step that
// completes after its call gave up touches nothing of that call.
struct Outcome {
    GAsyncResult* result = nullptr;

    Outcome() = default;
    Outcome(const Outcome&) = delete;
    Outcome& operator=(const Outcome&) = delete;
    ~Outcome() {
        if (result != nullptr) {
            g_object_unref(result);
        }
    }
};

void onStepReady(GObject*, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::shared_ptr<Outcome>> outcome{static_cast<std::shared_ptr<Outcome>*>(data)};
    (*outcome)->result = G_ASYNC_RESULT(g_object_ref(result));
}

// libsecret's own prompt handling never completes when the service leaves the bus during a prompt:
// the prompt ends with neither a value nor an error, and the operation waits forever. This service
// class ends it with an error instead.
void onPromptPerformed(GObject* prompt, GAsyncResult* result, gpointer data) {
    GTask* task = G_TASK(data);
    GError* error = nullptr;
    GVariant* value = secret_prompt_perform_finish(SECRET_PROMPT(prompt), result, &error);
    if (value != nullptr) {
        g_task_return_pointer(task, value, reinterpret_cast<GDestroyNotify>(g_variant_unref));
    } else if (error != nullptr) {
        g_task_return_error(task, error);
    } else {
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "The prompt ended without an answer");
    }
    g_object_unref(task);
}

// A call that gives up leaves its prompt open rather than dismissing it: gnome-keyring-daemon 42
// aborts when an unlock prompt on screen is dismissed (it restarts its prompt queue with that
// prompt still current). An answer given later unlocks the keyring, and a later call collects it.
void promptAsync(SecretService* service, SecretPrompt* prompt, const GVariantType* returnType,
                 GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
    secret_prompt_perform(prompt, nullptr, returnType, nullptr, &onPromptPerformed,
                          g_task_new(service, cancellable, done, data));
}

GVariant* promptFinish(SecretService*, GAsyncResult* result, GError** error) {
    return static_cast<GVariant*>(g_task_propagate_pointer(G_TASK(result), error));
}

GType serviceType() {
    static const GType type = g_type_register_static_simple(
        SECRET_TYPE_SERVICE, "HalvioSecretService", sizeof(SecretServiceClass),
        [](gpointer typeClass, gpointer) {
            auto* service = static_cast<SecretServiceClass*>(typeClass);
            service->prompt_async = &promptAsync;
            service->prompt_finish = &promptFinish;
        },
        sizeof(SecretService), nullptr, G_TYPE_FLAG_NONE);
    return type;
}

gboolean onDeadline(gpointer expired) {
    *static_cast<bool*>(expired) = true;
    return G_SOURCE_REMOVE;
}

void drain(GMainContext* context) {
    // Bounded: a source that keeps itself ready must not hold the caller.
    for (int i = 0; i < 64 && g_main_context_iteration(context, FALSE); ++i) {
    }
}

} // namespace

// One operation: its deadline, its cancellable, and the private context made current for
// libsecret, which attaches every callback, signal and prompt watch to the thread-default context.
class LibsecretStore::Call {
public:
    Call(GMainContext* context, std::chrono::milliseconds limit, std::weak_ptr<void>& leftOpen)
        : context_(context), cancellable_(g_cancellable_new()), leftOpen_(leftOpen), limit_(limit),
          deadline_(std::chrono::steady_clock::now() + limit) {
        g_main_context_push_thread_default(context_);
    }
    ~Call() {
        g_main_context_pop_thread_default(context_);
        g_object_unref(cancellable_);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // Starts a step with start(cancellable, callback, data) and runs the private context until it
    // completes; null when the deadline passed first, after which the call starts no more steps.
    template <typename Start> std::shared_ptr<Outcome> step(Start start) {
        if (expired_) {
            return nullptr;
        }
        auto outcome = begin(start);
        wait(outcome);
        return outcome->result != nullptr ? outcome : nullptr;
    }

    // A step that waits for its own completion however long it takes; the steps after it get a
    // full time limit again.
    template <typename Start> std::shared_ptr<Outcome> stepWithoutLimit(Start start) {
        if (expired_) {
            return nullptr;
        }
        auto outcome = begin(start);
        while (outcome->result == nullptr) {
            g_main_context_iteration(context_, TRUE);
        }
        deadline_ = std::chrono::steady_clock::now() + limit_;
        return outcome;
    }

private:
    template <typename Start> std::shared_ptr<Outcome> begin(Start& start) {
        auto outcome = std::make_shared<Outcome>();
        start(cancellable_, &onStepReady, new std::shared_ptr<Outcome>(outcome));
        return outcome;
    }

    void wait(const std::shared_ptr<Outcome>& outcome) {
        auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
        if (remaining.count() > 0) {
            bool expired = false;
            GSource* timer = g_timeout_source_new(static_cast<guint>(remaining.count()));
            g_source_set_callback(timer, &onDeadline, &expired, nullptr);
            g_source_attach(timer, context_);
            while (outcome->result == nullptr && !expired) {
                g_main_context_iteration(context_, TRUE);
            }
            g_source_destroy(timer);
            g_source_unref(timer);
        }
        if (outcome->result == nullptr) {
            expired_ = true;
            g_cancellable_cancel(cancellable_);
            // A cancelled D-Bus call completes at once; let it release what it holds now. A prompt
            // stays open and completes on a later call.
            drain(context_);
            if (outcome->result == nullptr) {
                leftOpen_ = outcome;
            }
        }
    }

    GMainContext* context_;
    GCancellable* cancellable_;
    std::weak_ptr<void>& leftOpen_;
    std::chrono::milliseconds limit_;
    std::chrono::steady_clock::time_point deadline_;
    bool expired_ = false;
};

LibsecretStore::LibsecretStore(std::chrono::milliseconds timeLimit)
    : context_(g_main_context_new()), timeLimit_(timeLimit) {}

LibsecretStore::~LibsecretStore() {
    g_main_context_push_thread_default(context_);
    disconnect();
    drain(context_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
}

SecretService* LibsecretStore::connect(Call& call) {
    if (service_ != nullptr) {
        // Takes in the signals queued since the last call, a change of the name's owner among them.
        drain(context_);
        gchar* owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service_));
        const bool sameOwner = owner != nullptr && owner == serviceOwner_;
        g_free(owner);
        if (sameOwner) {
            return service_;
        }
        // Another daemon (or none) holds the name now: the session we opened went with the old one.
        disconnect();
    }
    // Our own proxy rather than libsecret's shared one: its signals stay on our context whoever
    // else in the process uses libsecret, and the backend choice (which may block) is skipped.
    auto opened = call.step([](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_service_open(serviceType(), nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable, done, data);
    });
    if (opened) {
        service_ = secret_service_open_finish(opened->result, nullptr);
    }
    if (service_ != nullptr) {
        gchar* owner = g_dbus_proxy_get_name_owner(G_DBUS_PROXY(service_));
        serviceOwner_ = owner != nullptr ? owner : "";
        g_free(owner);
    }
    return service_;
}

bool LibsecretStore::promptLeftOpen() {
    // Its answer may be waiting on our context (current: called during a call).
    drain(context_);
    return !leftOpen_.expired();
}

void LibsecretStore::disconnect() {
    g_clear_object(&service_);
    serviceOwner_.clear();
}

std::optional<std::string> LibsecretStore::lookup(std::string_view service, std::string_view account) {
    const bool waitForUnlock = std::exchange(waitForUnlock_, false);
    Attributes attributes = attributesFor(service, account);
    if (!attributes) {
        return std::nullopt;
    }
    Call call{context_, timeLimit_, leftOpen_};
    SecretService* secrets = connect(call);
    if (secrets == nullptr) {
        return std::nullopt;
    }
    // Finds the item without unlocking it, so that the unlock alone can go without a limit.
    auto found = call.step([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_service_search(secrets, &schema(), attributes.get(), SECRET_SEARCH_NONE, cancellable, done,
                              data);
    });
    GError* error = nullptr;
    GList* items = found ? secret_service_search_finish(secrets, found->result, &error) : nullptr;
    if (!found || error != nullptr) {
        g_clear_error(&error);
        disconnect();
        return std::nullopt;
    }
    if (items == nullptr) {
        return std::nullopt;
    }
    // An unlocked item comes first when there is one.
    Item item{SECRET_ITEM(g_object_ref(items->data))};
    g_list_free_full(items, g_object_unref);

    if (secret_item_get_locked(item.get())) {
        if (!waitForUnlock && promptLeftOpen()) {
            return std::nullopt;
        }
        GList* locked = g_list_append(nullptr, item.get());
        auto unlock = [&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
            secret_service_unlock(secrets, locked, cancellable, done, data);
        };
        // Ends when the person answers or the service leaves the bus (libsecret watches its name).
        auto unlocked = waitForUnlock ? call.stepWithoutLimit(unlock) : call.step(unlock);
        g_list_free(locked);
        const gint count =
            unlocked ? secret_service_unlock_finish(secrets, unlocked->result, nullptr, &error) : -1;
        // Nothing unlocked: the person dismissed the prompt, or the service left the bus.
        if (count <= 0) {
            g_clear_error(&error);
            disconnect();
            return std::nullopt;
        }
    }

    auto loaded = call.step([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_item_load_secret(item.get(), cancellable, done, data);
    });
    if (!loaded || !secret_item_load_secret_finish(item.get(), loaded->result, &error)) {
        g_clear_error(&error);
        disconnect();
        return std::nullopt;
    }
    SecretValue* value = secret_item_get_secret(item.get());
    if (value == nullptr) {
        // Locked again in between.
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    std::string secret(bytes, length);
    secret_value_unref(value);
    return secret;
}

bool LibsecretStore::add(std::string_view service, std::string_view account, std::string_view label,
                         std::string_view secret) {
    Attributes attributes = attributesFor(service, account);
    if (!attributes || !isText(label)) {
        return false;
    }
    Call call{context_, timeLimit_, leftOpen_};
    // Storing may have to unlock, and one prompt of ours at a time is enough.
    if (promptLeftOpen()) {
        return false;
    }
    SecretService* secrets = connect(call);
    if (secrets == nullptr) {
        return false;
    }
    const std::string labelText{label};
    SecretValue* value = secret_value_new(secret.empty() ? "" : secret.data(),
                                          static_cast<gssize>(secret.size()), "text/plain");
    auto stored = call.step([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        // Replaces an item with the same attributes rather than adding a second one.
        secret_service_store(secrets, &schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                             labelText.c_str(), value, cancellable, done, data);
    });
    secret_value_unref(value);
    if (!stored || !secret_service_store_finish(secrets, stored->result, nullptr)) {
        disconnect();
        return false;
    }
    return true;
}

bool LibsecretStore::remove(std::string_view service, std::string_view account) {
    Attributes attributes = attributesFor(service, account);
    if (!attributes) {
        return false;
    }
    Call call{context_, timeLimit_, leftOpen_};
    SecretService* secrets = connect(call);
    if (secrets == nullptr) {
        return false;
    }
    auto cleared = call.step([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        secret_service_clear(secrets, &schema(), attributes.get(), cancellable, done, data);
    });
    if (!cleared) {
        disconnect();
        return false;
    }
    GError* error = nullptr;
    const bool removed = secret_service_clear_finish(secrets, cleared->result, &error);
    if (error != nullptr) {
        g_error_free(error);
        disconnect();
    }
    return removed;
}

} // namespace halvio
