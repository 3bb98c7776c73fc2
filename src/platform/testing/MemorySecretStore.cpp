/*
 * Keeps credentials in a vector that may hold several items for one service and account, and logs
 * each operation before checking whether the store is set to fail.
 */
#include "platform/testing/MemorySecretStore.h"

#include <algorithm>

namespace halvio::testing {

std::optional<std::string> MemorySecretStore::lookup(std::string_view service, std::string_view account) {
    calls_.emplace_back("lookup");
    if (failing_)
        return std::nullopt;
    // The oldest match wins, so a second item for the same account stays hidden behind the first.
    for (const auto& item : items_)
        if (item.service == service && item.account == account)
            return item.secret;
    return std::nullopt;
}

bool MemorySecretStore::add(std::string_view service, std::string_view account, std::string_view label,
                            std::string_view secret) {
    calls_.emplace_back("add");
    if (failing_)
        return false;
    items_.push_back({std::string(service), std::string(account), std::string(label), std::string(secret)});
    return true;
}

bool MemorySecretStore::remove(std::string_view service, std::string_view account) {
    calls_.emplace_back("remove");
    if (failing_)
        return false;
    const auto removed = std::erase_if(
        items_, [&](const Item& item) { return item.service == service && item.account == account; });
    // Duplicates go together; false also means nothing matched.
    return removed > 0;
}

} // namespace halvio::testing
