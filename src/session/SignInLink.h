#pragma once

#include "platform/Url.h"

#include <optional>
#include <string>
#include <string_view>

namespace halvio {

// The one definition of a business's private sign-in link: https, a subdomain of the service
// domain other than its www and admin hosts, and a `key` of at least 16 characters. Its
// normalised form is https://<host>/?key=<key>, built from those parts alone.
class SignInLink {
public:
    static constexpr std::size_t minimumKeyLength = 16;

    static std::optional<Url> parse(std::string_view text, std::string_view serviceDomain);
    static std::string refusalText(std::string_view serviceDomain);
};

} // namespace halvio
