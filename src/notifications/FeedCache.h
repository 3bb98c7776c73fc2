#pragma once

#include "async/Aside.h"
#include "notifications/FeedClient.h"
#include "platform/Defaults.h"

#include <memory>
#include <optional>
#include <string>

namespace halvio::FeedCache {

// A feed's answer after judging and caching it.
template <typename Reply> struct Fetched {
    std::optional<Reply> reply; // status 200 and decoded: its exact bytes are now the cache
    bool unauthorized = false;  // status 401: the cache is gone
};

// A long reply takes longer to decode than one turn of the main loop may.
template <typename Reply>
async::Task<std::optional<Reply>> decodeAside(std::shared_ptr<async::MainQueue> queue,
                                              std::shared_ptr<const std::string> body) {
    // Named: gcc 12 destroys a capturing lambda made inside a co_await expression twice.
    auto decode = [body] { return Reply::decode(*body); };
    auto decoding = async::aside(*queue, decode);
    co_return co_await decoding;
}

template <typename Reply>
async::Task<Fetched<Reply>> fetch(std::shared_ptr<async::MainQueue> queue, std::shared_ptr<HttpClient> http,
                                  std::shared_ptr<Defaults> defaults, Url link, std::string path,
                                  std::string days, std::string cacheKey) {
    auto answer =
        co_await FeedClient::get(std::move(http), std::move(link), std::move(path), std::move(days));
    if (answer.kind == FeedAnswer::Kind::Unauthorized) {
        defaults->remove(cacheKey);
        co_return Fetched<Reply>{std::nullopt, true};
    }
    if (answer.kind == FeedAnswer::Kind::Body) {
        auto body = std::make_shared<const std::string>(std::move(answer.body));
        auto reply = co_await decodeAside<Reply>(queue, body);
        if (reply) {
            defaults->setBytes(cacheKey, *body);
            co_return Fetched<Reply>{std::move(reply), false};
        }
    }
    co_return Fetched<Reply>{};
}

// The cached reply, decoded by the same rules; a bad entry is left in place.
template <typename Reply>
async::Task<std::optional<Reply>> read(std::shared_ptr<async::MainQueue> queue,
                                       std::shared_ptr<Defaults> defaults, std::string cacheKey) {
    auto bytes = defaults->bytes(cacheKey);
    if (!bytes)
        co_return std::nullopt;
    auto body = std::make_shared<const std::string>(std::move(*bytes));
    co_return co_await decodeAside<Reply>(queue, body);
}

} // namespace halvio::FeedCache
