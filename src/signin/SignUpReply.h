#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace halvio {

// A reply of the service's sign-up interface: the JSON object it sent, unchanged, with the one
// way every caller reads it.
class SignUpReply {
public:
    static constexpr std::string_view offlineText =
        "Couldn't reach Halvio. Check your connection and try again.";

    // Stands in for every answer that is not a JSON object, and for no answer at all.
    static SignUpReply offline();
    // Nothing unless `body` is a JSON object.
    static std::optional<SignUpReply> fromBody(std::string_view body);

    // Set only by JSON true or the number 1.
    bool flag(std::string_view key) const;
    // Only a JSON string counts.
    std::optional<std::string> text(std::string_view key) const;

    const nlohmann::json& object() const { return object_; }

private:
    explicit SignUpReply(nlohmann::json object) : object_(std::move(object)) {}
    nlohmann::json object_;
};

} // namespace halvio
