#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvio {

// The user's credential store: generic secret items found by service and account.
// Every operation answers at once; failures look like a missing item or a no-op.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The item's secret bytes, or nothing when there is no item or the store failed.
    virtual std::optional<std::string> lookup(std::string_view service, std::string_view account) = 0;
    // Adds an item; true when stored.
    virtual bool add(std::string_view service, std::string_view account, std::string_view label,
                     std::string_view secret) = 0;
    // True when an item was removed.
    virtual bool remove(std::string_view service, std::string_view account) = 0;
};

} // namespace halvio
