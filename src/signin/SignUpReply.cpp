/*
 * Wraps a JSON object and reads it leniently: a missing key or a value of the wrong type gives
 * false or nothing, not an error.
 */
#include "signin/SignUpReply.h"

namespace halvio {

SignUpReply SignUpReply::offline() {
    return SignUpReply(nlohmann::json{{"ok", false}, {"offline", true}, {"error", std::string(offlineText)}});
}

std::optional<SignUpReply> SignUpReply::fromBody(std::string_view body) {
    // With exceptions off, bad JSON comes back as a discarded value, which is not an object.
    auto decoded = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!decoded.is_object())
        return std::nullopt;
    return SignUpReply(std::move(decoded));
}

bool SignUpReply::flag(std::string_view key) const {
    const auto it = object_.find(key);
    if (it == object_.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    // Compared as a double, so 1 and 1.0 both set the flag while 2 does not.
    if (it->is_number())
        return it->get<double>() == 1.0;
    return false;
}

std::optional<std::string> SignUpReply::text(std::string_view key) const {
    const auto it = object_.find(key);
    if (it == object_.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace halvio
