/*
 * Checks how Keychain writes and reads text in a secret store, using an in-memory store that
 * records its calls. Saving goes through remove and then add, and reading gives nothing unless the
 * account has an item with valid UTF-8. A failing store shows up as a missing value, not as an
 * error the caller must handle.
 */
#include "session/Keychain.h"

#include "platform/BuildSettings.h"
#include "platform/testing/MemorySecretStore.h"

#include <gtest/gtest.h>

using halvio::Keychain;
using halvio::testing::MemorySecretStore;

TEST(Keychain, SaveDeletesThenAddsSoOneLabelledItemHoldsTheLastValue) {
    MemorySecretStore store;
    Keychain::save(store, "signin-link", "first");
    Keychain::save(store, "signin-link", "second");
    // The remove comes even before the first add, when there is nothing to remove yet.
    EXPECT_EQ(store.calls(), (std::vector<std::string>{"remove", "add", "remove", "add"}));
    // Stops the test here on an empty list, since the lines below index its first element.
    ASSERT_EQ(store.items().size(), 1u);
    EXPECT_EQ(store.items()[0].service, halvio::build::keychainService);
    EXPECT_EQ(store.items()[0].account, "signin-link");
    EXPECT_EQ(store.items()[0].label, "Halvio sign-in");
    EXPECT_EQ(Keychain::read(store, "signin-link"), "second");
}

TEST(Keychain, ReadsNothingForMissingItemsOtherAccountsAndNonUtf8Values) {
    MemorySecretStore store;
    EXPECT_EQ(Keychain::read(store, "signin-link"), std::nullopt);
    Keychain::save(store, "other", "value");
    EXPECT_EQ(Keychain::read(store, "signin-link"), std::nullopt);
    // Added straight to the store, past save(). The bytes FF and FE occur nowhere in valid UTF-8,
    // so read() must give nothing although the item exists.
    store.add(halvio::build::keychainService, "signin-link", "Halvio sign-in", "\xff\xfe");
    EXPECT_EQ(Keychain::read(store, "signin-link"), std::nullopt);
}

TEST(Keychain, NonAsciiTextRoundTrips) {
    MemorySecretStore store;
    Keychain::save(store, "signin-link", "ключ-🔑-clé");
    EXPECT_EQ(Keychain::read(store, "signin-link"), "ключ-🔑-clé");
}

TEST(Keychain, DeleteOfNothingAndAFailingStoreAreHarmless) {
    MemorySecretStore store;
    Keychain::remove(store, "signin-link");
    store.setFailing(true);
    Keychain::save(store, "signin-link", "value");
    EXPECT_EQ(Keychain::read(store, "signin-link"), std::nullopt);
    // Looks at the items directly, because a failing read alone would not show whether the save
    // had stored something.
    EXPECT_TRUE(store.items().empty());
}
