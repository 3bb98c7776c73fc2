#pragma once

#include "async/Task.h"
#include "platform/HttpClient.h"
#include "platform/Url.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace halvio {

// What a business feed answered.
struct FeedAnswer {
    enum class Kind {
        Failed,       // no answer, or one that says nothing (any other status)
        Unauthorized, // the business key is no longer accepted
        Body,         // status 200: `body` holds the bytes as received
    };
    Kind kind = Kind::Failed;
    std::string body;
};

// GET requests to the business's own programming interface, authenticated with its key.
class FeedClient {
public:
    static constexpr std::chrono::seconds timeout{20};

    // The request for `path` with the single query item days=`days`, on the scheme, host and port
    // of the sign-in link, its key in the x-crm-key header; nothing when the link has no key (or
    // one that cannot travel in a header).
    static std::optional<HttpRequest> request(const Url& link, std::string_view path, std::string_view days);

    static async::Task<FeedAnswer> get(std::shared_ptr<HttpClient> http, Url link, std::string path,
                                       std::string days);
};

} // namespace halvio
