/*
 * Builds and sends one authenticated GET and reduces the outcome to a FeedAnswer. The key moves
 * from the link's query into a header, and a link that yields no request ends as Failed before
 * anything is sent.
 */
#include "notifications/FeedClient.h"

#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>

namespace halvio {

std::optional<HttpRequest> FeedClient::request(const Url& link, std::string_view path,
                                               std::string_view days) {
    const auto key = link.firstQueryValue("key");
    // A decoded key with a line break would end the header early and start another one.
    if (!key || key->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return std::nullopt;
    // Starting from the whole link keeps its scheme, host and port. Replacing the query also takes
    // the key out of the address.
    boost::urls::url address(link.components());
    address.set_encoded_path(path);
    // Encoding keeps `days` a single value: "3" gives "days=3", and an ampersand would become %26.
    address.set_encoded_query("days=" + boost::urls::encode(days, boost::urls::unreserved_chars));
    address.remove_fragment();
    address.remove_userinfo();

    HttpRequest request;
    request.method = "GET";
    request.url = std::string(address.buffer());
    request.headers = {{"x-crm-key", *key}};
    request.timeout = timeout;
    return request;
}

// Parameters are taken by value because the coroutine outlives the caller's arguments while it
// waits.
async::Task<FeedAnswer> FeedClient::get(std::shared_ptr<HttpClient> http, Url link, std::string path,
                                        std::string days) {
    auto feedRequest = request(link, path, days);
    if (!feedRequest)
        co_return FeedAnswer{};
    auto result = co_await http->send(std::move(*feedRequest));
    auto* response = std::get_if<HttpResponse>(&result);
    if (!response)
        co_return FeedAnswer{};
    if (response->status == 401)
        co_return FeedAnswer{FeedAnswer::Kind::Unauthorized, {}};
    if (response->status == 200)
        co_return FeedAnswer{FeedAnswer::Kind::Body, std::move(response->body)};
    co_return FeedAnswer{};
}

} // namespace halvio
