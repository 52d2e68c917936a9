/*
 * Runs the version history model against the fake service and checks the requests it sends, the
 * rows and texts it offers and what it leaves in the store. The prompt starts with three versions,
 * newest first, so versionId(0) is v3 and versionId(2) is v1. A load reads the list, then the
 * prompt, then the selected version's snapshot; selecting, comparing and copying share one
 * snapshot cache. Answers, failures and delays are set on the service before the call they are
 * meant for, because they apply to the requests that come next.
 */
#include "app/versions/VersionHistoryModel.h"
#include "core/store/WriteOp.h"
#include "tests/versions/VersionsFixture.h"

#include <QSignalSpy>
#include <QUuid>

#include <qcoro/qcorotask.h>

using namespace cadrel;
using Model = app::VersionHistoryModel;
using Target = Model::CompareTarget;

namespace {

class VersionHistoryModelTest : public test::VersionsTest {
protected:
    // The base has to run first, since the model is built from its services and promptId. Building
    // the model sends nothing; each test loads when it is ready.
    void SetUp() override {
        VersionsTest::SetUp();
        owned = std::make_unique<Model>(*services, promptId);
    }
    // Returns once the whole load is done, the selected version's snapshot included, so tests can
    // read preview() straight away.
    void load() { QCoro::waitFor(model().load()); }
    Model& model() { return *owned; }
    std::unique_ptr<Model> owned;
};

} // namespace

TEST_F(VersionHistoryModelTest, LoadsTheListSelectsTheTopVersionAndFetchesItsSnapshotOnce) {
    load();
    ASSERT_EQ(model().versions().size(), 3);
    EXPECT_EQ(model().selectedVersionID(), versionId(0));
    EXPECT_FALSE(model().isLoading());
    // The full list is compared, so a second fetch of the snapshot would fail here.
    EXPECT_EQ(requestLines(),
              (QStringList{QString("GET /api/prompts/%1/versions").arg(promptId),
                           QString("GET /api/prompts/%1").arg(promptId),
                           QString("GET /api/prompts/%1/versions/%2").arg(promptId).arg(versionId(0))}));

    const auto& rows = model().rows();
    EXPECT_EQ(rows[0].badge, "v3");
    EXPECT_TRUE(rows[0].latest);
    EXPECT_FALSE(rows[1].latest);
    // Each delta is the length against the next older version: 11 characters in v1, 17 in v2 and
    // 15 in v3 give +6 and then −2. v1 has nothing older and so no delta.
    EXPECT_EQ(rows[0].deltaLabel, QString::fromUtf8("\u22122 chars"));
    EXPECT_EQ(rows[1].deltaLabel, "+6 chars");
    EXPECT_FALSE(rows[2].delta.has_value());
    EXPECT_EQ(rows[0].title, "Greeting v3");
    EXPECT_EQ(rows[1].note, "Updated");

    const Model::Preview preview = model().preview();
    ASSERT_NE(preview.version, nullptr);
    EXPECT_EQ(preview.snapshot.prompt, "Hi\nthere\nWorld!");
    EXPECT_EQ(model().compareText(), "Hi\nthere\nWorld!");
    EXPECT_EQ(model().compareLabel(), "Current");
}

TEST_F(VersionHistoryModelTest, SnapshotsMissingFromTheListAreFetchedWhenSelected) {
    // This list comes without snapshots, so each one has to be fetched by itself.
    fake.answerNext(1, 200, json(serviceVersions(false)));
    load();
    ASSERT_NE(model().preview().version, nullptr);
    fake.clearRequests();

    // select() returns before the snapshot is there; until it arrives the preview shows a message
    // and a spinner.
    model().select(versionId(2));
    EXPECT_EQ(model().preview().message, QString::fromUtf8("Loading version details…"));
    EXPECT_TRUE(model().preview().spinner);
    ASSERT_TRUE(test::waitUntil([&] { return model().preview().version != nullptr; }));
    EXPECT_EQ(model().preview().snapshot.prompt, "Hello\nWorld");
    // Selecting it again is served from the cache.
    model().select(versionId(0));
    model().select(versionId(2));
    // Three selections, one request: v3 was cached by the load, and v1 by its first selection.
    EXPECT_EQ(requestLines(),
              (QStringList{QString("GET /api/prompts/%1/versions/%2").arg(promptId).arg(versionId(2))}));

    fake.failNext(1, 500);
    model().select(versionId(1));
    // The loading id is cleared on failure too, so the wait ends and the message says what
    // happened.
    ASSERT_TRUE(test::waitUntil([&] { return !model().loadingSnapshotID(); }));
    EXPECT_EQ(model().preview().message, "Couldn't load this version. Try Refresh.");
}

TEST_F(VersionHistoryModelTest, RestoreSendsNoBodyCachesTheRestoredPromptAndReloads) {
    load();
    fake.clearRequests();
    // Kept as an id because the restored version goes to the top of the list and moves the others
    // down.
    const qint64 oldest = versionId(2);
    // A QCoro task runs at once up to its first suspension, so the restoring mark can be checked
    // before the task is awaited.
    QCoro::Task<> restoring = model().restore(oldest);
    EXPECT_EQ(model().restoringVersionID(), oldest);
    QCoro::waitFor(std::move(restoring));

    const test::FakeRequest post = fake.requests()[0];
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.target(), QString("/api/prompts/%1/versions/%2/restore").arg(promptId).arg(oldest));
    EXPECT_TRUE(post.body.isEmpty());

    // The restored text is in the store already marked as synced, so it is not taken for a local
    // edit that still has to be sent.
    EXPECT_EQ(store->prompt(promptId)->promptText(), "Hello\nWorld");
    EXPECT_EQ(store->prompt(promptId)->syncState(), core::SyncState::synced);
    ASSERT_EQ(model().versions().size(), 4);
    EXPECT_EQ(model().versions()[0].message, "Restored from version 1");
    EXPECT_FALSE(model().restoringVersionID().has_value());
    EXPECT_EQ(model().compareText(), "Hello\nWorld");
}

TEST_F(VersionHistoryModelTest, FailedRestoreKeepsTheListAndSetsTheError) {
    load();
    // Set after the load, so it is the restore request that fails.
    fake.failNext(1, 500, R"({"error":"Restore is not possible"})");
    QCoro::waitFor(model().restore(versionId(1)));
    EXPECT_EQ(model().versions().size(), 3);
    EXPECT_EQ(model().error(), "Restore is not possible");
    EXPECT_FALSE(model().restoringVersionID().has_value());
    EXPECT_EQ(store->prompt(promptId)->promptText(), "Hi\nthere\nWorld!");
}

// A local edit still waiting in the outbox must not be overwritten by the service's older copy.
TEST_F(VersionHistoryModelTest, LoadKeepsAPendingLocalEdit) {
    const core::CachedPromptPtr cached = store->prompt(promptId);
    // The text, the state and the queued op change in one transaction, as an edit and its pending
    // write belong together.
    store->transaction([&] {
        cached->setPromptText(QStringLiteral("Edited here, not sent yet"));
        cached->setSyncState(core::SyncState::pendingUpdate);
        store->enqueue(std::make_shared<core::WriteOp>(
            QUuid::createUuid(), core::WriteOpKind::promptUpdate, promptId,
            QJsonObject{{"prompt", "Edited here, not sent yet"}}, std::nullopt));
    });
    // Makes the service's copy differ from the local one, so an overwrite would show. It also adds
    // a fourth version.
    fake.updatePrompt(account.userId, promptId, {{"prompt", "Edited elsewhere"}});

    load();
    EXPECT_EQ(store->prompt(promptId)->promptText(), "Edited here, not sent yet");
    EXPECT_EQ(store->prompt(promptId)->syncState(), core::SyncState::pendingUpdate);
    EXPECT_EQ(store->pendingWriteOps().size(), 1);
    // Only the edit is protected: the version count still follows the service, three versions plus
    // the one made elsewhere.
    EXPECT_EQ(store->prompt(promptId)->versionCount(), 4);
    EXPECT_EQ(model().compareText(), "Edited here, not sent yet");
}

// The list load is still out when the user signs out and another account signs in: the prompt it
// reads back afterwards is not stored in the next account's library.
TEST_F(VersionHistoryModelTest, ALoadWhoseAccountEndedStoresNothing) {
    const test::FakeService::Account other = fake.addSignedInUser("other");
    // Holds the load's first request, so the accounts change while it is still out.
    fake.holdRequest(1);
    QCoro::Task<> loading = model().load();
    ASSERT_TRUE(test::waitUntil([&] { return fake.isHoldingRequest(); }));
    ASSERT_TRUE(sync->resetForSignOut());
    ASSERT_TRUE(cadrel::test::awaitTask(sync->prepareForUser(other.userId)));
    // Released only after the next account is ready, so whatever the old load still does falls
    // into that account's time.
    fake.releaseHeldRequest(true);
    QCoro::waitFor(std::move(loading));
    EXPECT_TRUE(store->allPrompts(true).isEmpty());
}

// The counterpart of the pending edit: with nothing waiting in the outbox, the service's text
// replaces the stored one.
TEST_F(VersionHistoryModelTest, LoadTakesTheServiceCopyWhenNothingIsPending) {
    fake.updatePrompt(account.userId, promptId, {{"prompt", "Edited elsewhere"}});
    load();
    EXPECT_EQ(store->prompt(promptId)->promptText(), "Edited elsewhere");
    EXPECT_EQ(model().compareText(), "Edited elsewhere");
}

// A slow load that answers after a later one must not put its older list back.
TEST_F(VersionHistoryModelTest, OnlyTheLatestOfOverlappingLoadsApplies) {
    // The three-version list is fixed now and held back for 400 ms, so it is out of date by the
    // time it arrives.
    fake.answerNext(1, 200, json(serviceVersions()));
    fake.delayNext(1, std::chrono::milliseconds(400));
    QCoro::Task<> slow = model().load();
    // The first load's request has to reach the service before the second load starts, or the
    // prepared answer and the delay could go to the wrong one.
    ASSERT_TRUE(test::waitUntil([&] { return fake.requestCount() == 1; }));
    fake.updatePrompt(account.userId, promptId, {{"prompt", "Fourth"}});
    QCoro::Task<> fast = model().load();
    QCoro::waitFor(std::move(fast));
    QCoro::waitFor(std::move(slow));
    // The slow load has finished as well by now, and the four versions of the later one are still
    // there.
    EXPECT_EQ(model().versions().size(), 4);
    EXPECT_FALSE(model().isLoading());
}

// Version A's text must never show under version B's label.
TEST_F(VersionHistoryModelTest, ALateComparisonFetchIsDiscarded) {
    fake.answerNext(1, 200, json(serviceVersions(false)));
    load();
    fake.clearRequests();
    fake.delayNext(1, std::chrono::milliseconds(400));
    model().setCompareTarget(Target::version(versionId(2)));
    ASSERT_TRUE(test::waitUntil([&] { return fake.requestCount() == 1; }));
    model().setCompareTarget(Target::version(versionId(1)));
    // Waits for the late v1 snapshot itself. It goes into the cache, but the comparison stays with
    // v2, which was chosen after it.
    ASSERT_TRUE(test::waitUntil([&] { return model().snapshotCache().contains(versionId(2)); }));
    EXPECT_EQ(model().compareLabel(), "v2");
    EXPECT_EQ(model().compareText(), "Hello\nthere\nWorld");

    // A cached target fills the comparison at once; the current prompt empties it.
    model().setCompareTarget(Target::version(versionId(2)));
    EXPECT_EQ(model().compareText(), "Hello\nWorld");
    EXPECT_EQ(model().compareTargetTitle(), "v1");
    model().setCompareTarget(Target::current());
    // The current prompt's text comes from the store, so there is no snapshot to hold for it.
    EXPECT_FALSE(model().compareSnapshot().has_value());
}

TEST_F(VersionHistoryModelTest, SelectingResetsTheComparisonButKeepsTheMode) {
    load();
    model().setDiffMode(Model::DiffMode::split);
    model().setCompareTarget(Target::version(versionId(1)));
    const auto items = model().compareMenuItems();
    // The current prompt and the two versions that are not selected: a version is not offered for
    // comparison with itself.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].text, "Current prompt");
    EXPECT_EQ(items[1].text, QString::fromUtf8("v2 — Greeting"));
    model().select(versionId(1));
    EXPECT_TRUE(model().compareTarget().isCurrent());
    EXPECT_EQ(model().diffMode(), Model::DiffMode::split);
    EXPECT_EQ(model().compareMenuItems().size(), 3);
    // With v2 selected, v2 leaves the menu and another version takes its place.
    EXPECT_NE(model().compareMenuItems()[1].target, Target::version(versionId(1)));
}

TEST_F(VersionHistoryModelTest, CopyFetchesAMissingSnapshotAndMarksTheVersionForAMoment) {
    fake.answerNext(1, 200, json(serviceVersions(false)));
    load();
    fake.clearRequests();
    QGuiApplication::clipboard()->clear();
    QCoro::waitFor(model().copyVersionPrompt(versionId(1)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Hello\nthere\nWorld");
    EXPECT_EQ(model().copiedVersionID(), versionId(1));
    EXPECT_TRUE(model().snapshotCache().contains(versionId(1)));
    // One fetch for v2, whose snapshot the list did not carry.
    EXPECT_EQ(fake.requestCount(), 1);

    // A second copy moves the mark at once; it clears 1.5 s after that copy.
    QCoro::waitFor(model().copyVersionPrompt(versionId(0)));
    EXPECT_EQ(model().copiedVersionID(), versionId(0));
    // Still one: the load had already cached v3.
    EXPECT_EQ(fake.requestCount(), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !model().copiedVersionID(); }));

    fake.failNext(1, 500);
    // Emptied first, so a copy that fails cannot pass because of text left from the one before. v1
    // is not cached, so this copy does send the request that fails.
    QGuiApplication::clipboard()->clear();
    QCoro::waitFor(model().copyVersionPrompt(versionId(2)));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    EXPECT_FALSE(model().copiedVersionID().has_value());
}

TEST_F(VersionHistoryModelTest, ArrowKeysMoveTheSelectionThroughTheList) {
    // Before the load there is no list to move through, so the key is reported as not handled.
    EXPECT_FALSE(model().moveSelection(Model::ArrowKey::down));
    load();
    struct Case {
        std::optional<int> from;
        Model::ArrowKey key;
        int to;
    };
    // The selection stops at both ends instead of wrapping round. With nothing selected, down
    // starts at the top and up at the bottom.
    const Case cases[] = {
        {0, Model::ArrowKey::down, 1},
        {1, Model::ArrowKey::up, 0},
        {0, Model::ArrowKey::up, 0},
        {2, Model::ArrowKey::down, 2},
        {std::nullopt, Model::ArrowKey::down, 0},
        {std::nullopt, Model::ArrowKey::up, 2},
    };
    for (const Case& c : cases) {
        model().select(c.from ? std::optional<qint64>(versionId(*c.from)) : std::nullopt);
        // True even when the selection stays where it is, as with down on the last version.
        EXPECT_TRUE(model().moveSelection(c.key));
        EXPECT_EQ(model().selectedVersionID(), versionId(c.to));
    }
}

TEST(VersionTexts, DeltaLabelsAndDates) {
    EXPECT_EQ(Model::deltaLabel(12), "+12 chars");
    // A negative delta is written with the minus sign U+2212, not with a hyphen.
    EXPECT_EQ(Model::deltaLabel(-3), QString::fromUtf8("\u22123 chars"));
    EXPECT_EQ(Model::deltaLabel(12345), "+12345 chars");
    // Text that is not a date comes back unchanged.
    EXPECT_EQ(Model::formatDate("yesterday"), "yesterday");
    const QString whole = Model::formatDate("2024-05-01T10:20:30Z");
    EXPECT_NE(whole, "2024-05-01T10:20:30Z");
    // Fractions of a second are accepted and do not show in the result.
    EXPECT_EQ(Model::formatDate("2024-05-01T10:20:30.123Z"), whole);
}
