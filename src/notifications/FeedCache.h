#pragma once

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

template <typename Reply>
async::Task<Fetched<Reply>> fetch(std::shared_ptr<HttpClient> http, std::shared_ptr<Defaults> defaults,
                                  Url link, std::string path, std::string days, std::string cacheKey) {
    const auto answer =
        co_await FeedClient::get(std::move(http), std::move(link), std::move(path), std::move(days));
    if (answer.kind == FeedAnswer::Kind::Unauthorized) {
        defaults->remove(cacheKey);
        co_return Fetched<Reply>{std::nullopt, true};
    }
    if (answer.kind == FeedAnswer::Kind::Body) {
        if (auto reply = Reply::decode(answer.body)) {
            defaults->setBytes(cacheKey, answer.body);
            co_return Fetched<Reply>{std::move(reply), false};
        }
    }
    co_return Fetched<Reply>{};
}

// The cached reply, decoded by the same rules; a bad entry is left in place.
template <typename Reply> std::optional<Reply> read(const Defaults& defaults, std::string_view cacheKey) {
    const auto bytes = defaults.bytes(cacheKey);
    return bytes ? Reply::decode(*bytes) : std::nullopt;
}

} // namespace halvio::FeedCache
