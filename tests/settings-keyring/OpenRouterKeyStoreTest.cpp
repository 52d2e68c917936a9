/*
 * Drives the key store through save, replace, load and remove, and reads saved values back through
 * the keychain helper too, so both have to reach the same keyring item. A separate test covers the
 * static trimming of typed keys.
 */
#include "app/settings/OpenRouterKeyStore.h"
#include "core/api/KeychainHelper.h"

#include <gtest/gtest.h>

using cadrel::app::OpenRouterKeyStore;
using cadrel::core::KeychainHelper;

// Against the private keyring: the item the rest of the application reads.
TEST(OpenRouterKeyStore, SavesReplacesInPlaceAndRemoves) {
    OpenRouterKeyStore keys;
    // Clears whatever an earlier run left behind, so the absent-key checks below start from a
    // known state.
    ASSERT_TRUE(keys.remove().isEmpty());
    EXPECT_FALSE(keys.load().has_value());
    EXPECT_TRUE(keys.remove().isEmpty()); // an absent key is no error

    EXPECT_TRUE(keys.save("sk-or-first").isEmpty());
    EXPECT_EQ(KeychainHelper::loadOpenRouterKey(), std::optional<QString>("sk-or-first"));
    EXPECT_TRUE(keys.save("sk-or-second").isEmpty());
    EXPECT_EQ(keys.load(), std::optional<QString>("sk-or-second"));
    EXPECT_EQ(KeychainHelper::loadOpenRouterKey(), std::optional<QString>("sk-or-second"));

    EXPECT_TRUE(keys.remove().isEmpty());
    EXPECT_FALSE(KeychainHelper::loadOpenRouterKey().has_value());
}

TEST(OpenRouterKeyStore, TypedKeysLoseSurroundingWhitespaceAndLineBreaks) {
    EXPECT_EQ(OpenRouterKeyStore::trimmed(" sk-or-abc\t"), "sk-or-abc");
    EXPECT_EQ(OpenRouterKeyStore::trimmed("sk-or-abc\r\n"), "sk-or-abc");
    EXPECT_EQ(OpenRouterKeyStore::trimmed("\n\t "), "");
}
