#pragma once

#include "Business.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace halvio::demo {

// The businesses, their owners (an account is the e-mail address that owns a business) and their
// keys, kept in a JSON file so that signed-in runs survive a restart of the service.
class Businesses {
public:
    // Loads `file` if it exists; an empty set starts with the demo business "acme".
    explicit Businesses(std::filesystem::path file);

    const Business* find(std::string_view subdomain) const;
    const Business* ownedBy(std::string_view email) const;
    // A new business named after `draft.name`, with a fresh key.
    const Business& add(Business draft);
    // Whether `key` opens the business; an expired key opens nothing.
    bool accepts(std::string_view subdomain, std::string_view key) const;
    bool expire(std::string_view subdomain);
    // A fresh key for an expired business, so its owner can sign in again.
    const Business& renewIfExpired(std::string_view subdomain);

    static std::string freshKey();

private:
    std::string freeSubdomain(std::string_view name) const;
    void save() const;

    std::filesystem::path file_;
    std::map<std::string, Business, std::less<>> all_;
};

} // namespace halvio::demo
