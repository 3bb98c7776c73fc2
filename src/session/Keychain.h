#pragma once

#include "platform/SecretStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace halvio {

// The one secret the program keeps across runs, in the user's credential store under the
// application's fixed service name. Failures are never reported: a failed read looks like a
// missing item, a failed save or delete leaves things as the store has them.
class Keychain {
public:
    static constexpr std::string_view label = "Halvio sign-in";

    static std::optional<std::string> read(SecretStore& store, std::string_view account);
    // Delete, then add: at most one item per account, never updated in place.
    static void save(SecretStore& store, std::string_view account, std::string_view value);
    // `delete` in the other front ends; the word is reserved in C++.
    static void remove(SecretStore& store, std::string_view account);
};

} // namespace halvio
