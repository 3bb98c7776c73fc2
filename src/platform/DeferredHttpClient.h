#pragma once

#include "platform/HttpClient.h"

#include <functional>
#include <memory>

namespace halvio {

// An HTTP client made when it is first needed: its first request, or a moment the program chooses
// (once the first screen is up). Making the real one loads the TLS backend, several milliseconds
// that the program's start need not wait for.
class DeferredHttpClient final : public HttpClient {
public:
    using Maker = std::function<std::shared_ptr<HttpClient>()>;

    explicit DeferredHttpClient(Maker make) : make_(std::move(make)) {}

    async::Task<HttpResult> send(HttpRequest request) override;

    // Makes the client now unless it is made already.
    void makeNow();

private:
    Maker make_;
    std::shared_ptr<HttpClient> client_;
};

} // namespace halvio
