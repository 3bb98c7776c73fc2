/*
 * Keeps one UTF-8 text per account in a credential store; bytes that are not valid UTF-8 read as
 * missing.
 */
#include "session/Keychain.h"

#include "platform/BuildSettings.h"
#include "text/Unicode.h"

namespace halvio {

std::optional<std::string> Keychain::read(SecretStore& store, std::string_view account) {
    auto bytes = store.lookup(build::keychainService, account);
    if (!bytes || !text::isValidUtf8(*bytes))
        return std::nullopt;
    return bytes;
}

void Keychain::save(SecretStore& store, std::string_view account, std::string_view value) {
    // Removed first because the store may keep duplicates; if the add then fails, none is left.
    remove(store, account);
    store.add(build::keychainService, account, label, value);
}

void Keychain::remove(SecretStore& store, std::string_view account) {
    store.remove(build::keychainService, account);
}

} // namespace halvio
