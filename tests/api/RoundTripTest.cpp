/*
 * Three tests call the client's methods in sequence against a running fake service and check the
 * decoded records. Each builds its own service, account and signed-in client, so nothing carries
 * over between tests, while inside a test later steps depend on the ids, stamps and state left by
 * earlier ones. Some records are seeded directly in the service, others are created through the
 * client.
 */
#include "tests/api/ClientFixture.h"
#include "tests/support/FakeService.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace cadrel::core;
using namespace cadrel::test;

// Whole conversations with the fake service: every answer the client decodes comes from the
// service's own logic, so the records and the client agree with what the service sends.

namespace {

// Members are built in the order declared: the account needs the service, and the client needs the
// service's URL and the account's token. They are destroyed in reverse, so the client goes before
// the service it talks to.
struct SignedInFixture {
    SignedInFixture()
        : account(fake.addSignedInUser("alice", "password123")), client(fake.baseUrl(), account.token) {}

    FakeService fake;
    FakeService::Account account;
    ClientFixture client;
    APIClient& api() { return *client.client; }
};

} // namespace

TEST(RoundTrip, PromptLifecycleWithTheConcurrencyStamp) {
    SignedInFixture f;
    const Prompt created =
        awaitTask(f.api().createPrompt({{"title", "Greeting"}, {"prompt", "Hello {{name}}"}}));
    EXPECT_EQ(created.title, "Greeting");
    EXPECT_EQ(awaitTask(f.api().getPrompt(created.id)).promptText, "Hello {{name}}");
    // The next two edits both send this stamp, the first while it is still current.
    ASSERT_TRUE(created.contentUpdatedAt);

    const Prompt edited =
        awaitTask(f.api().updatePrompt(created.id, {{"title", "Hi"}}, created.contentUpdatedAt));
    EXPECT_EQ(edited.title, "Hi");
    // The stamp seen before the edit is now stale: the service refuses with 409.
    const auto stale =
        apiErrorOf(f.api().updatePrompt(created.id, {{"title", "Late"}}, created.contentUpdatedAt));
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->kind(), APIError::Kind::conflict);
    EXPECT_EQ(stale->statusCode(), 409);

    EXPECT_EQ(awaitTask(f.api().togglePin(created.id)).value("pinned"), true);
    EXPECT_EQ(awaitTask(f.api().getPromptCounts()).pinned, 1);
    PromptsParams search;
    search.query = "Hi";
    // Only the new title contains "Hi", neither the old title nor the text does, so a hit shows
    // that the search sees the edit.
    EXPECT_EQ(awaitTask(f.api().getPrompts(search)).size(), 1);

    const QList<PromptVersion> versions = awaitTask(f.api().getVersions(created.id));
    ASSERT_FALSE(versions.isEmpty());
    EXPECT_EQ(awaitTask(f.api().getVersion(created.id, versions.last().id)).id, versions.last().id);
    // Restoring answers with the same prompt id: the old version goes back into the prompt instead
    // of becoming a new one.
    EXPECT_EQ(awaitTask(f.api().restoreVersion(created.id, versions.last().id, std::nullopt)).id, created.id);

    awaitTask(f.api().deletePrompt(created.id));
    // Deleting keeps the prompt in this list, and the next call brings it back under its old id.
    EXPECT_EQ(awaitTask(f.api().getDeletedPrompts()).size(), 1);
    awaitTask(f.api().restorePrompt(created.id));
    awaitTask(f.api().trackCopy(created.id));
    EXPECT_EQ(awaitTask(f.api().getPrompt(created.id)).copyCount, 1);
}

TEST(RoundTrip, CollectionsStitchesTemplatesAndTheChangeFeed) {
    SignedInFixture f;
    const qint64 promptId = f.fake.addPrompt(f.account.userId, {{"title", "A"}, {"prompt", "a"}});
    const PromptCollection parent = awaitTask(f.api().createCollection("Work", std::nullopt, std::nullopt));
    const PromptCollection child =
        awaitTask(f.api().createCollection("Drafts", parent.id, QStringLiteral("box")));
    EXPECT_EQ(child.parentId, parent.id);
    awaitTask(f.api().addToCollection(child.id, promptId));
    EXPECT_EQ(awaitTask(f.api().getCollectionPrompts(child.id)).size(), 1);
    EXPECT_EQ(awaitTask(f.api().updateCollection(child.id, {{"name", "Ideas"}})).name, "Ideas");
    // The nested collection is listed along with its parent, and the rename added no third.
    EXPECT_EQ(awaitTask(f.api().getCollections()).size(), 2);

    const Stitch stitch = awaitTask(f.api().createStitch(QStringLiteral("Chain"), {promptId}));
    EXPECT_EQ(stitch.prompts.size(), 1);
    EXPECT_EQ(awaitTask(f.api().getStitches()).size(), 1);
    EXPECT_EQ(awaitTask(f.api().updateStitch(stitch.id, std::nullopt, QStringLiteral("\n\n"))).separator,
              "\n\n");
    // Passes if the answer arrives and decodes; its content is not checked.
    awaitTask(f.api().getTemplates());

    // Pages of one change at a time until the feed hands out its next since value.
    std::optional<QString> cursor;
    int pages = 0;
    for (;;) {
        const SyncDelta page = awaitTask(f.api().getSyncChanges(std::nullopt, cursor, 1));
        EXPECT_LE(page.items.size(), 1);
        ++pages;
        // The page limit keeps a feed that never ends from hanging the test: the loop stops at
        // page 51 at the latest.
        if (page.isFinalPage() || !page.cursor || pages > 50)
            break;
        cursor = page.cursor;
    }
    // Three pages mean the cursor was followed at least twice.
    EXPECT_GE(pages, 3);
}

TEST(RoundTrip, ShareLinksReadWithoutTheToken) {
    SignedInFixture f;
    const qint64 open = f.fake.addPrompt(f.account.userId, {{"title", "Open"}, {"prompt", "o"}});
    const qint64 locked = f.fake.addPrompt(f.account.userId, {{"title", "Locked"}, {"prompt", "l"}});
    const QString openToken = f.fake.share(f.account.userId, "prompt", open);
    const QString lockedToken = f.fake.share(f.account.userId, "prompt", locked, "pw");

    // A second client without a token, standing for someone who opens the link signed out.
    ClientFixture visitor(f.fake.baseUrl());
    const auto openShare = awaitTask(visitor.client->getSharedPrompt(openToken));
    ASSERT_TRUE(std::holds_alternative<Prompt>(openShare));
    EXPECT_EQ(std::get<Prompt>(openShare).title, "Open");
    // A link with a password yields only metadata until it is unlocked.
    const auto lockedShare = awaitTask(visitor.client->getSharedPrompt(lockedToken));
    ASSERT_TRUE(std::holds_alternative<SharedPromptMetadata>(lockedShare));
    EXPECT_EQ(awaitTask(visitor.client->unlockSharedPrompt(lockedToken, "pw")).title, "Locked");
    EXPECT_TRUE(awaitTask(f.api().getShareContext(openToken)).isOwner);
    EXPECT_EQ(f.client.expiryNotifications(), 0);
}
