#pragma once

#include "platform/SecretStore.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace halvio::testing {

// In-memory credential store. Like the real one, adding an item that exists adds a second one;
// tests can see every item and make the store fail.
class MemorySecretStore final : public SecretStore {
public:
    struct Item {
        std::string service;
        std::string account;
        std::string label;
        std::string secret;
    };

    std::optional<std::string> lookup(std::string_view service, std::string_view account) override;
    bool add(std::string_view service, std::string_view account, std::string_view label,
             std::string_view secret) override;
    bool remove(std::string_view service, std::string_view account) override;

    const std::vector<Item>& items() const { return items_; }
    void setFailing(bool failing) { failing_ = failing; }
    // Operations in the order they were asked for: "lookup", "add", "remove".
    const std::vector<std::string>& calls() const { return calls_; }

private:
    std::vector<Item> items_;
    std::vector<std::string> calls_;
    bool failing_ = false;
};

} // namespace halvio::testing
