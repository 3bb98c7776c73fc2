#include "platform/DeferredHttpClient.h"

#include <utility>

namespace halvio {

async::Task<HttpResult> DeferredHttpClient::send(HttpRequest request) {
    makeNow();
    // The client is held for the whole exchange, as a caller holding this one expects.
    const auto client = client_;
    auto result = co_await client->send(std::move(request));
    co_return result;
}

void DeferredHttpClient::makeNow() {
    if (client_ == nullptr)
        client_ = std::exchange(make_, nullptr)();
}

} // namespace halvio
