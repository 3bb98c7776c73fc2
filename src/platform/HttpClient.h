#pragma once

#include "async/Task.h"

#include <chrono>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace halvio {

using HttpHeader = std::pair<std::string, std::string>;

struct HttpRequest {
    std::string method = "GET";
    std::string url; // absolute
    std::vector<HttpHeader> headers;
    std::string body;
    // Fails the request when it makes no progress for this long (not a limit on the whole exchange).
    std::chrono::milliseconds timeout{std::chrono::seconds{60}};
};

struct HttpResponse {
    int status = 0;
    std::vector<HttpHeader> headers;
    std::string body;
};

// The request never got a whole answer.
enum class TransportFailure { CannotConnect, HostNotFound, TimedOut, InsecureConnection, Cancelled, Other };

using HttpResult = std::variant<HttpResponse, TransportFailure>;

// One request, one answer: any status with its body, or a transport failure.
class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual async::Task<HttpResult> send(HttpRequest request) = 0;
};

} // namespace halvio
