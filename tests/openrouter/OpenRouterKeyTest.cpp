/*
 * Checks that the key object reads its keyring once, answers from memory after that, and signals
 * only real changes. The fake keyring's callbacks share one stored value and one read counter, so
 * the test can alter the value unseen by the key object and count the reads.
 */
#include "core/openrouter/OpenRouterKey.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace cadrel;

namespace {

// A keyring stand-in that counts its reads.
struct CountingKeyring {
    std::optional<QString> stored;
    int loads = 0;

    // The callbacks capture this, so the keyring must stay in place and outlive the key object
    // built from it.
    core::OpenRouterKey::Backend backend() {
        return {[this] {
                    ++loads;
                    return stored;
                },
                [this](const QString& key) { stored = key; }, [this] { stored.reset(); }};
    }
};

TEST(OpenRouterKeyTest, IsReadOnceAndRefreshedOnRequest) {
    CountingKeyring keyring;
    keyring.stored = "sk-or-v1-first";
    core::OpenRouterKey key(keyring.backend());
    QSignalSpy changed(&key, &core::OpenRouterKey::changed);
    EXPECT_EQ(key.key(), "sk-or-v1-first");
    EXPECT_EQ(key.key(), "sk-or-v1-first");
    EXPECT_EQ(keyring.loads, 1);

    // Settings wrote another key straight to the keyring.
    keyring.stored = "sk-or-v1-second";
    EXPECT_EQ(key.key(), "sk-or-v1-first");
    key.refresh();
    EXPECT_EQ(key.key(), "sk-or-v1-second");
    EXPECT_EQ(changed.size(), 1);
    key.refresh();
    EXPECT_EQ(changed.size(), 1);

    key.remove();
    EXPECT_EQ(key.key(), "");
    EXPECT_FALSE(keyring.stored.has_value());
    key.save("sk-or-v1-third");
    EXPECT_EQ(keyring.stored, "sk-or-v1-third");
    EXPECT_EQ(changed.size(), 3);
    // The first key() and the two refreshes make three reads; remove and save add none.
    EXPECT_EQ(keyring.loads, 3);
}

} // namespace
