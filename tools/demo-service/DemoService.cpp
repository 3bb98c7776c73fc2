/*
 * Serves the demo over HTTPS on the loopback addresses, telling the service's own domain and the
 * business hosts apart by the request's host name. handle passes each request to route, which
 * builds a Reply, and then to deliver, which may replace, delay or drop that reply according to
 * the fault switches before send hands it to libsoup. Sign-up runs in steps: a code is issued,
 * verify checks it and gives a link or a set-up token, and create is called with that token until
 * the business is ready. listen must succeed before links are built, since they contain the bound
 * port.
 */
#include "DemoService.h"

#include "BusinessFeeds.h"
#include "BusinessPage.h"
#include "QuoteDocument.h"
#include "ServicePages.h"

#include <algorithm>
#include <fstream>

namespace halvio::demo {

namespace {

using json = nlohmann::json;

const std::string jsonType = "application/json";
const std::string htmlType = "text/html; charset=utf-8";

// The ASCII conversion does not depend on the locale, so host names compare the same everywhere.
std::string lowercase(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), [](char c) { return g_ascii_tolower(c); });
    return result;
}

// A missing field and one of another type both read as empty, so callers need only test for an
// empty string.
std::string text(const json& body, const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// White space (not line breaks) off both ends, as the program trims.
std::string trimmed(const std::string& value) {
    // An empty or all-blank value has no first position and gives an empty string. For "  Acme"
    // followed by a tab, first is 2 and the last is 5, so 4 characters are kept.
    const auto first = value.find_first_not_of(" \t");
    return first == std::string::npos ? std::string()
                                      : value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

// The table is null when the address has no query. A name given without a value yields an empty
// string, which is different from nullopt.
std::optional<std::string> queryValue(GHashTable* query, const char* name) {
    const auto* value =
        query != nullptr ? static_cast<const char*>(g_hash_table_lookup(query, name)) : nullptr;
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// A number outside low to high is treated like one that does not parse: the fallback is used, not
// the nearest limit. With a range of 1 to 14 and a fallback of 3, "days=40" gives 3.
int boundedNumber(GHashTable* query, const char* name, int fallback, int low, int high) {
    const auto value = queryValue(query, name);
    gint64 number = fallback;
    if (value && !g_ascii_string_to_signed(value->c_str(), 10, low, high, &number, nullptr))
        number = fallback;
    return static_cast<int>(number);
}

// Counts characters rather than bytes, so an accented letter counts once; "A-1" gives 2.
// Validation with a length also refuses embedded NULs, so the loop below reaches the real end of
// the text.
int countLettersAndDigits(const std::string& value) {
    if (!g_utf8_validate(value.data(), static_cast<gssize>(value.size()), nullptr))
        return 0;
    int count = 0;
    for (const char* p = value.c_str(); *p != '\0'; p = g_utf8_next_char(p))
        count += g_unichar_isalnum(g_utf8_get_char(p)) ? 1 : 0;
    return count;
}

// The key from the link's query, the feeds' header, or the cookie the page set.
std::string presentedKey(SoupServerMessage* message, GHashTable* query) {
    // The first source present wins, even if its value is wrong or empty: a bad key in the address
    // is not rescued by a good cookie.
    if (auto key = queryValue(query, "key"))
        return *key;
    SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
    if (const char* key = soup_message_headers_get_one(headers, "x-crm-key"))
        return key;
    std::string key;
    if (const char* cookies = soup_message_headers_get_one(headers, "Cookie")) {
        GHashTable* pairs = soup_header_parse_semi_param_list(cookies);
        // The value belongs to the table, so it is copied before the table is freed.
        if (const auto* value = static_cast<const char*>(g_hash_table_lookup(pairs, "halvio-key")))
            key = value;
        soup_header_free_param_list(pairs);
    }
    return key;
}

} // namespace

// What a postponed reply needs until its timer fires. It holds its own reference to the message,
// released in sendDelayed.
struct DemoService::Delayed {
    SoupServerMessage* message;
    Reply reply;
};

// The state folder and the poll count are read from options_, not from the moved-from parameter,
// so options_ must be declared before businesses_ and setups_. The null path makes handle the
// default handler, and it receives this as a raw pointer, so the object must stay at one address
// while the server runs.
DemoService::DemoService(Options options, GTlsCertificate* certificate)
    : options_(std::move(options)), server_(soup_server_new("tls-certificate", certificate, nullptr)),
      businesses_(options_.state / "businesses.json"), setups_(options_.setupPolls) {
    soup_server_add_handler(server_, nullptr, &DemoService::handle, this, nullptr);
}

DemoService::~DemoService() {
    soup_server_disconnect(server_);
    g_object_unref(server_);
}

// Only the IPv4 address is required; on failure the error text is handed to the caller and port_
// is left alone.
bool DemoService::listen(guint16 port, std::string& error) {
    GError* failure = nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    GSocketAddress* address = g_inet_socket_address_new(loopback, port);
    const bool listening = soup_server_listen(server_, address, SOUP_SERVER_LISTEN_HTTPS, &failure);
    g_object_unref(address);
    g_object_unref(loopback);
    if (!listening) {
        error = failure->message;
        g_error_free(failure);
        return false;
    }
    // The port is read back from the socket because port 0 lets the system choose one. The list is
    // ours to free, but the sockets in it belong to the server.
    GSList* listeners = soup_server_get_listeners(server_);
    GSocketAddress* bound = g_socket_get_local_address(G_SOCKET(listeners->data), nullptr);
    port_ = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
    g_slist_free(listeners);

    // Names under .localhost may resolve to ::1 first; without IPv6 the client falls back to IPv4.
    GInetAddress* loopback6 = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV6);
    // Uses port_ rather than the requested port, so both address families answer on the same
    // number.
    GSocketAddress* address6 = g_inet_socket_address_new(loopback6, port_);
    if (!soup_server_listen(server_, address6, SOUP_SERVER_LISTEN_HTTPS, &failure))
        g_clear_error(&failure);
    g_object_unref(address6);
    g_object_unref(loopback6);
    return true;
}

void DemoService::handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable* query,
                         gpointer self) {
    auto* service = static_cast<DemoService*>(self);
    // route runs in full before any fault is considered, so a request answered with an injected
    // failure has still had its effect.
    service->deliver(message, service->route(message, path, query), path);
}

DemoService::Reply DemoService::route(SoupServerMessage* message, std::string_view path, GHashTable* query) {
    const char* rawHost = g_uri_get_host(soup_server_message_get_uri(message));
    const std::string host = lowercase(rawHost != nullptr ? rawHost : "");
    if (host == options_.domain)
        return onServiceDomain(message, path);
    // The leading dot makes the match end at a label boundary. For "acme" plus the suffix, what
    // remains is "acme"; a remainder with another dot, such as "a.b", is not looked up.
    const std::string suffix = "." + options_.domain;
    if (host.ends_with(suffix)) {
        const std::string subdomain = host.substr(0, host.size() - suffix.size());
        if (subdomain.find('.') == std::string::npos && businesses_.find(subdomain) != nullptr)
            return onBusinessHost(message, subdomain, path, query);
    }
    return {};
}

DemoService::Reply DemoService::onServiceDomain(SoupServerMessage* message, std::string_view path) {
    const std::string_view method = soup_server_message_get_method(message);
    // Handled before the method checks because it takes both GET and POST.
    if (path == "/demo/faults")
        return switchFaults(message);
    if (method == "POST" && path.starts_with("/api/signup/")) {
        SoupMessageBody* body = soup_server_message_get_request_body(message);
        // An empty body may have a null data pointer, hence the empty text. Text that does not
        // parse, or is not an object, is passed on as an empty object, so signUp answers with its
        // usual messages.
        const auto request = json::parse(
            std::string_view(body->data != nullptr ? body->data : "", static_cast<std::size_t>(body->length)),
            nullptr, /*allow_exceptions=*/false);
        return signUp(path.substr(std::string_view("/api/signup/").size()),
                      request.is_object() ? request : json::object());
    }
    if (method != "GET")
        return {};
    if (path == "/")
        return {200, htmlType, ServicePages::home(), {}};
    if (path == "/support")
        return {200, htmlType, ServicePages::support(), {}};
    if (path == "/privacy")
        return {200, htmlType, ServicePages::privacy(), {}};
    if (path.starts_with("/screenshots/"))
        return screenshot(path.substr(std::string_view("/screenshots/").size()));
    return {};
}

// The pictures the program's AppStream description names, from the source tree.
DemoService::Reply DemoService::screenshot(std::string_view name) {
    // The name may contain only lower-case letters, dashes and dots, so it cannot hold a slash and
    // lead out of the folder; ".." is refused too. "main-window.png" passes, while a bare ".png"
    // fails the length test.
    const bool plainName = name.ends_with(".png") && name.size() > 4 &&
                           name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-.") == std::string_view::npos &&
                           name.find("..") == std::string_view::npos;
    if (!plainName)
        return {};
    gchar* contents = nullptr;
    gsize length = 0;
    const std::string file = std::string(HALVIO_DEMO_SCREENSHOTS_DIR "/") + std::string(name);
    if (!g_file_get_contents(file.c_str(), &contents, &length, nullptr))
        return {};
    // The length is given because image data contains zero bytes.
    Reply reply{200, "image/png", std::string(contents, length), {}};
    g_free(contents);
    return reply;
}

DemoService::Reply DemoService::onBusinessHost(SoupServerMessage* message, std::string_view subdomain,
                                               std::string_view path, GHashTable* query) {
    const bool api = path.starts_with("/api/");
    const std::string key = presentedKey(message, query);
    // The key is checked before the method and the path, so a request without a valid key gets 401
    // even for a path that does not exist. API paths get the error as JSON, others as a page.
    if (!businesses_.accepts(subdomain, key)) {
        if (api)
            return {401, jsonType, json{{"error", "This business key is not accepted."}}.dump(), {}};
        return {401, htmlType, ServicePages::signedOut(), {}};
    }
    // Not null here, since accepts has just found the same business.
    const Business& business = *businesses_.find(subdomain);
    if (std::string_view(soup_server_message_get_method(message)) != "GET")
        return {};

    GDateTime* now = g_date_time_new_now_utc();
    Reply reply;
    if (path == "/api/morning") {
        reply = {200,
                 jsonType,
                 BusinessFeeds::morning(business, now, boundedNumber(query, "days", 3, 1, 14)).dump(),
                 {}};
    } else if (path == "/api/reminders") {
        reply = {200,
                 jsonType,
                 BusinessFeeds::reminders(business, now, boundedNumber(query, "days", 14, 1, 31)).dump(),
                 {}};
    } else if (path == "/quote.pdf") {
        reply = {200,
                 "application/pdf",
                 QuoteDocument::pdf(business),
                 {{"Content-Disposition", "attachment; filename=\"quote-" + business.subdomain + ".pdf\""}}};
    } else if (path == "/") {
        // An unknown zone name gives null, and the page then uses UTC.
        GTimeZone* zone = g_time_zone_new_identifier(business.timezone.c_str());
        if (zone == nullptr)
            zone = g_time_zone_new_utc();
        GDateTime* local = g_date_time_to_timezone(now, zone);
        // Days are counted from the business's local date. At 03:00 UTC a zone five hours behind
        // is still at 22:00 the evening before, so day=0 shows that earlier date.
        GDateTime* day = g_date_time_add_days(local, boundedNumber(query, "day", 0, 0, 13));
        // Gives the page a link to a host other than its own: "acme" points to "other", and the
        // rest point to "acme".
        const std::string other = business.subdomain == "acme" ? "other" : "acme";
        reply = {200,
                 htmlType,
                 BusinessPage::html(business, day,
                                    {origin(options_.domain), origin(other + "." + options_.domain)}),
                 {}};
        // Pages opened from this one carry no key in their address.
        if (queryValue(query, "key"))
            reply.headers.emplace_back("Set-Cookie",
                                       "halvio-key=" + key + "; Path=/; Secure; HttpOnly; SameSite=Lax");
        g_date_time_unref(day);
        g_date_time_unref(local);
        g_time_zone_unref(zone);
    }
    g_date_time_unref(now);
    return reply;
}

// The action is what follows /api/signup/ in the path. Refusals carry ok: false and a message.
DemoService::Reply DemoService::signUp(std::string_view action, const json& body) {
    const auto now = SignInCodes::Clock::now();
    if (action == "code") {
        const std::string email = text(body, "email");
        if (!SignInCodes::wellFormed(email))
            return {400, jsonType, json{{"ok", false}, {"error", "Enter a valid email address."}}.dump(), {}};
        // The code is not mailed; it is put in a file and printed, where a run can pick it up.
        const std::string code = codes_.issue(email, now);
        writeCode(email, code);
        g_print("code for %s: %s\n", email.c_str(), code.c_str());
        return {200, jsonType, json{{"ok", true}}.dump(), {}};
    }
    // canSetup has to be the string "true"; a JSON boolean is read as empty by text() and counts
    // as no.
    if (action == "verify")
        return verify(text(body, "email"), text(body, "code"), text(body, "canSetup") == "true");
    if (action == "create")
        return create(body);
    return {404, jsonType, json{{"ok", false}, {"error", "Unknown action."}}.dump(), {}};
}

DemoService::Reply DemoService::verify(const std::string& email, const std::string& code, bool canSetup) {
    const auto refused = [](const char* error) {
        return Reply{400, jsonType, json{{"ok", false}, {"error", error}}.dump(), {}};
    };
    switch (codes_.check(email, code, SignInCodes::Clock::now())) {
    case SignInCodes::Check::NoCode:
        return refused("Ask for a new code first.");
    case SignInCodes::Check::Expired:
        return refused("That code has expired. Ask for a new one.");
    case SignInCodes::Check::Wrong:
        return refused("That code isn't right. Check the email and try again.");
    case SignInCodes::Check::Right:
        break;
    }
    if (const Business* owned = businesses_.ownedBy(email)) {
        // Renewing comes before the link is built, so an owner whose key had expired gets a link
        // with the new key.
        const auto link = linkFor(businesses_.renewIfExpired(owned->subdomain));
        return {200, jsonType, json{{"ok", true}, {"link", link}}.dump(), {}};
    }
    // The right code alone does not start an account; the caller must have said that it can go
    // through set-up.
    if (!canSetup)
        return refused("There is no Halvio account for that email.");
    g_print("new account for %s\n", email.c_str());
    return {200,
            jsonType,
            json{{"ok", true},
                 {"newAccount", true},
                 {"setupToken", setups_.start(email, SignInCodes::Clock::now())}}
                .dump(),
            {}};
}

// Meant to be called again with the same fields while the answer says pending. The form is checked
// before the token is polled, so a refused form leaves the set-up as it was.
DemoService::Reply DemoService::create(const json& body) {
    const auto refused = [](json reply) {
        reply["ok"] = false;
        return Reply{400, jsonType, reply.dump(), {}};
    };
    // The values follow the field order of Business. Subdomain and key are left empty for
    // Businesses::add to fill, and the owner's address is taken later from the set-up, not from
    // the request.
    Business draft{"",
                   trimmed(text(body, "business")),
                   "",
                   trimmed(text(body, "owner")),
                   text(body, "phone"),
                   trimmed(text(body, "city")),
                   text(body, "timezone"),
                   "",
                   false};
    // Punctuation does not count towards the two: "A!" is refused and "A1" is accepted.
    if (countLettersAndDigits(draft.name) < 2)
        return refused({{"error", "Enter the name of your business."}});
    if (draft.ownerName.empty())
        return refused({{"error", "Enter your name."}});
    if (GTimeZone* zone = g_time_zone_new_identifier(draft.timezone.c_str()))
        g_time_zone_unref(zone);
    else
        return refused({{"error", "Choose a time zone."}});

    const std::string token = text(body, "setupToken");
    const auto poll = setups_.poll(token, SetupProgress::Clock::now());
    switch (poll.state) {
    case SetupProgress::State::Unknown:
    case SetupProgress::State::Expired:
        return refused(
            {{"expired", true}, {"error", "That set-up has expired. Enter your email to start again."}});
    case SetupProgress::State::Pending:
        return {200, jsonType, json{{"ok", true}, {"pending", true}}.dump(), {}};
    case SetupProgress::State::Ready:
        break;
    }
    // A subdomain already recorded for this token wins; otherwise the owner's address is looked
    // up. Either way an existing business is reused, so repeating the request does not create a
    // second one.
    const Business* business =
        poll.subdomain ? businesses_.find(*poll.subdomain) : businesses_.ownedBy(poll.email);
    if (business == nullptr) {
        draft.ownerEmail = poll.email;
        business = &businesses_.add(std::move(draft));
        g_print("business %s set up for %s\n", business->subdomain.c_str(), poll.email.c_str());
    }
    // Ties the business to the token for the lookup above, for newly added and reused businesses
    // alike.
    setups_.built(token, business->subdomain);
    return {200, jsonType, json{{"ok", true}, {"link", linkFor(*business)}}.dump(), {}};
}

// GET only reads the switches. POST changes them first, and both answer with the resulting state.
DemoService::Reply DemoService::switchFaults(SoupServerMessage* message) {
    if (std::string_view(soup_server_message_get_method(message)) == "POST") {
        SoupMessageBody* body = soup_server_message_get_request_body(message);
        const auto change = json::parse(
            std::string_view(body->data != nullptr ? body->data : "", static_cast<std::size_t>(body->length)),
            nullptr, /*allow_exceptions=*/false);
        std::string error;
        if (!faults_.apply(change, error))
            return {400, jsonType, json{{"error", error}}.dump(), {}};
        // Expiring a business goes through Businesses, not the switches, and lasts until its owner
        // signs in again.
        if (const auto expire = change.find("expire"); expire != change.end()) {
            if (!expire->is_string() || !businesses_.expire(expire->get<std::string>()))
                return {400, jsonType, json{{"error", "expire names no business"}}.dump(), {}};
            g_print("key of %s expired\n", expire->get<std::string>().c_str());
        }
        g_print("faults: %s\n", faults_.state().dump().c_str());
    }
    return {200, jsonType, faults_.state().dump(), {}};
}

void DemoService::deliver(SoupServerMessage* message, Reply reply, std::string_view path) {
    if (faults_.appliesTo(path)) {
        switch (faults_.fault()) {
        case FaultSwitches::Fault::Refuse: {
            // Taking the connection from libsoup and closing it ends the exchange without any HTTP
            // answer. The stolen stream is ours, so it must be released.
            GIOStream* connection = soup_server_message_steal_connection(message);
            g_io_stream_close(connection, nullptr, nullptr);
            g_object_unref(connection);
            return;
        }
        case FaultSwitches::Fault::Fail:
            reply = {500, "text/plain", "Internal Server Error\n", {}};
            break;
        case FaultSwitches::Fault::Garbage:
            // A success status with HTML cut off in the middle of a tag, so a client that expects
            // JSON fails in parsing rather than on the status.
            reply = {200, "text/html", "<html><body>Bad Gateway<", {}};
            break;
        case FaultSwitches::Fault::None:
            break;
        }
        // The delay combines with Fail, Garbage or no fault; Refuse has already returned.
        if (faults_.delay().count() > 0) {
            // Pausing keeps libsoup from finishing the response when the handler returns. The
            // extra reference keeps the message alive until the timer fires, and the reply is
            // moved because this call's copy ends here.
            soup_server_message_pause(message);
            auto* delayed = new Delayed{SOUP_SERVER_MESSAGE(g_object_ref(message)), std::move(reply)};
            g_timeout_add(static_cast<guint>(faults_.delay().count()), &DemoService::sendDelayed, delayed);
            return;
        }
    }
    send(message, reply);
}

// The response is filled in before the message is unpaused, since libsoup then goes on to write
// it. Returning G_SOURCE_REMOVE makes the timer fire once, which matters because its data has been
// deleted.
gboolean DemoService::sendDelayed(gpointer data) {
    auto* delayed = static_cast<Delayed*>(data);
    send(delayed->message, delayed->reply);
    soup_server_message_unpause(delayed->message);
    g_object_unref(delayed->message);
    delete delayed;
    return G_SOURCE_REMOVE;
}

void DemoService::send(SoupServerMessage* message, const Reply& reply) {
    soup_server_message_set_status(message, reply.status, nullptr);
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    // Appending keeps headers that share a name instead of replacing the earlier one.
    for (const auto& [name, value] : reply.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The body is copied because the Reply may be gone before libsoup has written it.
    soup_server_message_set_response(message, reply.type.c_str(), SOUP_MEMORY_COPY, reply.body.data(),
                                     reply.body.size());
}

// Port 443 is the HTTPS default and is left out; with port 8443 the result ends in ":8443".
std::string DemoService::origin(std::string_view host) const {
    return "https://" + std::string(host) + (port_ == 443 ? "" : ":" + std::to_string(port_));
}

std::string DemoService::linkFor(const Business& business) const {
    const auto link = origin(business.subdomain + "." + options_.domain) + "/?key=";
    // The printed link shows the masked key; only the returned link carries the full one.
    g_print("sign-in link for %s: %s%s\n", business.ownerEmail.c_str(), link.c_str(),
            Business::masked(business.key).c_str());
    return link + business.key;
}

void DemoService::writeCode(const std::string& email, const std::string& code) const {
    const auto folder = options_.state / "codes";
    std::filesystem::create_directories(folder);
    // Each address has one file, and a new code overwrites the previous one.
    std::ofstream(folder / email, std::ios::trunc) << code << '\n';
}

} // namespace halvio::demo
