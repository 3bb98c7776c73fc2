#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace halvio::feed {

// Strict reading shared by both feeds: a member counts only when present and a JSON string.
inline std::optional<std::string> stringMember(const nlohmann::json& object, std::string_view key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// The array member `key` of a JSON object body, or nothing.
inline std::optional<nlohmann::json> parseObjectWithArray(std::string_view body, std::string_view key,
                                                          nlohmann::json& parsed) {
    parsed = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object())
        return std::nullopt;
    const auto it = parsed.find(key);
    if (it == parsed.end() || !it->is_array())
        return std::nullopt;
    return std::move(*it);
}

} // namespace halvio::feed
